#include "platform/coregraphics/CGGeometry.h"

#include <algorithm>
#include <cmath>

CGRect CGRectStandardize(const CGRect& r) {
    CGRect s = r;
    if (s.size.width < 0) {
        s.origin.x += s.size.width;
        s.size.width = -s.size.width;
    }
    if (s.size.height < 0) {
        s.origin.y += s.size.height;
        s.size.height = -s.size.height;
    }
    return s;
}

bool CGRectIsEmpty(const CGRect& r) {
    return r.size.width == 0 || r.size.height == 0 || std::isnan(r.size.width) || std::isnan(r.size.height);
}

bool CGRectContainsPoint(const CGRect& r, const CGPoint& p) {
    CGRect s = CGRectStandardize(r);
    return p.x >= s.origin.x && p.x < s.origin.x + s.size.width && p.y >= s.origin.y &&
           p.y < s.origin.y + s.size.height;
}

bool CGRectContainsRect(const CGRect& outer, const CGRect& inner) {
    CGRect o = CGRectStandardize(outer), i = CGRectStandardize(inner);
    return i.origin.x >= o.origin.x && i.origin.y >= o.origin.y &&
           i.origin.x + i.size.width <= o.origin.x + o.size.width &&
           i.origin.y + i.size.height <= o.origin.y + o.size.height;
}

bool CGRectIntersectsRect(const CGRect& a, const CGRect& b) {
    CGRect i = CGRectIntersection(a, b);
    return i.size.width > 0 && i.size.height > 0;
}

CGRect CGRectIntersection(const CGRect& a, const CGRect& b) {
    CGRect s = CGRectStandardize(a), t = CGRectStandardize(b);
    double x0 = std::max(s.origin.x, t.origin.x), y0 = std::max(s.origin.y, t.origin.y);
    double x1 = std::min(s.origin.x + s.size.width, t.origin.x + t.size.width);
    double y1 = std::min(s.origin.y + s.size.height, t.origin.y + t.size.height);
    if (x1 < x0 || y1 < y0) {
        return CGRectZero;
    }
    return {{x0, y0}, {x1 - x0, y1 - y0}};
}

CGRect CGRectUnion(const CGRect& a, const CGRect& b) {
    CGRect s = CGRectStandardize(a), t = CGRectStandardize(b);
    double x0 = std::min(s.origin.x, t.origin.x), y0 = std::min(s.origin.y, t.origin.y);
    double x1 = std::max(s.origin.x + s.size.width, t.origin.x + t.size.width);
    double y1 = std::max(s.origin.y + s.size.height, t.origin.y + t.size.height);
    return {{x0, y0}, {x1 - x0, y1 - y0}};
}

CGRect CGRectInset(const CGRect& r, double dx, double dy) {
    CGRect s = CGRectStandardize(r);
    return {{s.origin.x + dx, s.origin.y + dy}, {s.size.width - 2 * dx, s.size.height - 2 * dy}};
}

CGRect CGRectOffset(const CGRect& r, double dx, double dy) {
    return {{r.origin.x + dx, r.origin.y + dy}, r.size};
}

CGRect CGRectIntegral(const CGRect& r) {
    CGRect s = CGRectStandardize(r);
    double x0 = std::floor(s.origin.x), y0 = std::floor(s.origin.y);
    double x1 = std::ceil(s.origin.x + s.size.width), y1 = std::ceil(s.origin.y + s.size.height);
    return {{x0, y0}, {x1 - x0, y1 - y0}};
}

CGAffineTransform CGAffineTransformMakeRotation(double radians) {
    double c = std::cos(radians), s = std::sin(radians);
    return {c, s, -s, c, 0, 0};
}

CGAffineTransform CGAffineTransformMakeScale(double sx, double sy) {
    return {sx, 0, 0, sy, 0, 0};
}

CGAffineTransform CGAffineTransformMakeTranslation(double tx, double ty) {
    return {1, 0, 0, 1, tx, ty};
}

CGAffineTransform CGAffineTransformConcat(const CGAffineTransform& t1, const CGAffineTransform& t2) {
    return {t1.a * t2.a + t1.b * t2.c,           t1.a * t2.b + t1.b * t2.d,
            t1.c * t2.a + t1.d * t2.c,           t1.c * t2.b + t1.d * t2.d,
            t1.tx * t2.a + t1.ty * t2.c + t2.tx, t1.tx * t2.b + t1.ty * t2.d + t2.ty};
}

CGAffineTransform CGAffineTransformInvert(const CGAffineTransform& t) {
    double det = t.a * t.d - t.b * t.c;
    if (det == 0) {
        return t;  // not invertible: the platform hands the transform back unchanged
    }
    return {t.d / det,
            -t.b / det,
            -t.c / det,
            t.a / det,
            (t.c * t.ty - t.d * t.tx) / det,
            (t.b * t.tx - t.a * t.ty) / det};
}

CGPoint CGPointApplyAffineTransform(const CGPoint& p, const CGAffineTransform& t) {
    return {t.a * p.x + t.c * p.y + t.tx, t.b * p.x + t.d * p.y + t.ty};
}

CGSize CGSizeApplyAffineTransform(const CGSize& s, const CGAffineTransform& t) {
    return {t.a * s.width + t.c * s.height, t.b * s.width + t.d * s.height};
}

CGRect CGRectApplyAffineTransform(const CGRect& r, const CGAffineTransform& t) {
    CGRect s = CGRectStandardize(r);
    CGPoint corners[4] = {
        CGPointApplyAffineTransform(s.origin, t),
        CGPointApplyAffineTransform({s.origin.x + s.size.width, s.origin.y}, t),
        CGPointApplyAffineTransform({s.origin.x, s.origin.y + s.size.height}, t),
        CGPointApplyAffineTransform({s.origin.x + s.size.width, s.origin.y + s.size.height}, t)};
    double x0 = corners[0].x, x1 = x0, y0 = corners[0].y, y1 = y0;
    for (const auto& c : corners) {
        x0 = std::min(x0, c.x);
        x1 = std::max(x1, c.x);
        y0 = std::min(y0, c.y);
        y1 = std::max(y1, c.y);
    }
    return {{x0, y0}, {x1 - x0, y1 - y0}};
}
