#pragma once
// Points, sizes and rectangles in points (doubles), as the drawing platform
// uses them. Plain value types, usable from any thread.

struct CGPoint {
    double x = 0;
    double y = 0;

    bool operator==(const CGPoint&) const = default;
};

struct CGSize {
    double width = 0;
    double height = 0;

    bool operator==(const CGSize&) const = default;
};

struct CGRect {
    CGPoint origin;
    CGSize size;

    bool operator==(const CGRect&) const = default;
};

inline constexpr CGPoint CGPointZero{};
inline constexpr CGSize CGSizeZero{};
inline constexpr CGRect CGRectZero{};

inline CGPoint CGPointMake(double x, double y) {
    return {x, y};
}
inline CGSize CGSizeMake(double width, double height) {
    return {width, height};
}
inline CGRect CGRectMake(double x, double y, double width, double height) {
    return {{x, y}, {width, height}};
}

// Rectangle helpers. Rectangles with negative sizes are read as the
// platform does: by their standardised form.
CGRect CGRectStandardize(const CGRect& r);
inline double CGRectGetMinX(const CGRect& r) {
    return CGRectStandardize(r).origin.x;
}
inline double CGRectGetMinY(const CGRect& r) {
    return CGRectStandardize(r).origin.y;
}
inline double CGRectGetMaxX(const CGRect& r) {
    auto s = CGRectStandardize(r);
    return s.origin.x + s.size.width;
}
inline double CGRectGetMaxY(const CGRect& r) {
    auto s = CGRectStandardize(r);
    return s.origin.y + s.size.height;
}
inline double CGRectGetMidX(const CGRect& r) {
    auto s = CGRectStandardize(r);
    return s.origin.x + s.size.width / 2;
}
inline double CGRectGetMidY(const CGRect& r) {
    auto s = CGRectStandardize(r);
    return s.origin.y + s.size.height / 2;
}
inline double CGRectGetWidth(const CGRect& r) {
    return r.size.width < 0 ? -r.size.width : r.size.width;
}
inline double CGRectGetHeight(const CGRect& r) {
    return r.size.height < 0 ? -r.size.height : r.size.height;
}
bool CGRectIsEmpty(const CGRect& r);
bool CGRectContainsPoint(const CGRect& r, const CGPoint& p);
bool CGRectContainsRect(const CGRect& outer, const CGRect& inner);
bool CGRectIntersectsRect(const CGRect& a, const CGRect& b);
CGRect CGRectIntersection(const CGRect& a, const CGRect& b);  // CGRectNull-like empty rect when apart
CGRect CGRectUnion(const CGRect& a, const CGRect& b);
CGRect CGRectInset(const CGRect& r, double dx, double dy);
CGRect CGRectOffset(const CGRect& r, double dx, double dy);
CGRect CGRectIntegral(const CGRect& r);

// Affine transforms: [a b 0; c d 0; tx ty 1], applied to row vectors as the platform does.
struct CGAffineTransform {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    bool operator==(const CGAffineTransform&) const = default;
};
inline constexpr CGAffineTransform CGAffineTransformIdentity{};
CGAffineTransform CGAffineTransformMakeRotation(double radians);
CGAffineTransform CGAffineTransformMakeScale(double sx, double sy);
CGAffineTransform CGAffineTransformMakeTranslation(double tx, double ty);
CGAffineTransform CGAffineTransformConcat(const CGAffineTransform& t1, const CGAffineTransform& t2);
CGAffineTransform CGAffineTransformInvert(const CGAffineTransform& t);
inline bool CGAffineTransformIsIdentity(const CGAffineTransform& t) {
    return t == CGAffineTransformIdentity;
}
CGPoint CGPointApplyAffineTransform(const CGPoint& p, const CGAffineTransform& t);
CGSize CGSizeApplyAffineTransform(const CGSize& s, const CGAffineTransform& t);
// The bounding box of the transformed rectangle.
CGRect CGRectApplyAffineTransform(const CGRect& r, const CGAffineTransform& t);
