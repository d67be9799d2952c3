#pragma once
// Small view helpers every screen uses: moving and scaling frames, placing
// views on whole device pixels, the place-details shadow and the blur
// background behind translucent bars and panels. Main thread only.

#include "platform/coregraphics/CGGeometry.h"
#include "platform/uikit/UIView.h"

// The blur view's tag; screens must not use it for their own views.
inline constexpr int kBlurViewTag = 114;

// Moves the frame's origin; the size stays.
void setOriginLX(UIView& view, CGPoint origin);
// Sets the frame's y; x and size stay.
void setOriginYCoordinate(UIView& view, double y);
// Scales the frame's size by `factor` about the frame's centre.
void scaleFrameWithFactor(UIView& view, double factor);
// Centres the view's frame on `center`, then rounds its origin to device pixels.
void setCenterAndIntegralise(UIView& view, CGPoint center);
// Rounds the frame's origin to device pixels.
void integraliseFrame(UIView& view);

// The soft grey outline of place-details panels and of their buttons.
void applyShadowForPlaceDetails(UIView& view);
void applyShadowForPlaceDetailsButton(UIView& view);

// Puts a light blur view (tag kBlurViewTag) behind every other subview with
// `frame`, flexible in width and top margin when `autoresize` is set. Made
// once per view and reused; nothing happens when the edition does not blur
// or the system is older than 8.0.
void blurForIOS8WithFrame(UIView& view, const CGRect& frame, bool autoresize);
// The blur over the view's bounds; `stretched` reaches 40 points higher, behind the status bar.
void blurForIOS8Stretched(UIView& view, bool stretched);
void blurForIOS8(UIView& view);
void blurForIOS8NavigationBar(UIView& view);
