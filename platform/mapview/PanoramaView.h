#pragma once
// The street-level panorama view: shows one panorama (see PanoramaService
// for where panoramas come from) through a camera that the user turns and
// zooms with gestures, and moves to another panorama by identifier, near a
// coordinate, or along a link with a tap. Each move asks the service, whose
// answer arrives kLookupDelay seconds later on the main run loop's clock; a
// newer move replaces a pending one, whose answer is then never reported.
// Headless: paintPanoramaView (PanoramaViewPainter.h) draws a placeholder.
// Tests and the host feed in gestures through the simulate* members.
// Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "platform/dispatch/RunLoop.h"
#include "platform/location/CLLocationCoordinate2D.h"
#include "platform/mapview/Panorama.h"
#include "platform/mapview/PanoramaCamera.h"
#include "platform/uikit/UIView.h"

class PanoramaViewDelegate;

class PanoramaView : public UIView {
public:
    // The radius of moveNearCoordinate without one, in metres.
    static constexpr double kDefaultSearchRadius = 50;
    static constexpr double kLookupDelay = 0.2;
    // Animated camera changes advance in steps this far apart (the last step may be shorter).
    static constexpr double kAnimationFrame = 1.0 / 15;
    // A tap follows the link whose heading lies at most this far from where it points.
    static constexpr double kLinkTapTolerance = 45;

    explicit PanoramaView(const CGRect& frame = CGRectZero);
    ~PanoramaView() override;

    std::string className() const override { return "PanoramaView"; }

    // --- Panoramas ---
    // What the view shows; none until a move has found one.
    const std::optional<Panorama>& panorama() const { return m_panorama; }
    void moveToPanoramaID(const std::string& panoramaID);
    void moveNearCoordinate(CLLocationCoordinate2D coordinate) {
        moveNearCoordinate(coordinate, kDefaultSearchRadius);
    }
    void moveNearCoordinate(CLLocationCoordinate2D coordinate, double radius);
    // A move has been asked for and not answered yet.
    bool isMoving() const { return m_lookup.has_value(); }

    // --- Camera (pulled into the platform's range: see PanoramaCamera) ---
    const PanoramaCamera& camera() const { return m_camera; }
    // Immediate (stops a running animation).
    void setCamera(const PanoramaCamera& camera);
    // Over `duration` seconds on the run loop's clock; 0 or less is immediate.
    void animateToCamera(const PanoramaCamera& camera, double duration);
    void updateCamera(const PanoramaCameraUpdate& update, double duration);
    bool isAnimatingCamera() const { return m_animation.has_value(); }

    // --- Gestures the user may make ---
    bool orientationGestures = true;  // pans turn the camera
    bool zoomGestures = true;         // pinches zoom
    bool navigationGestures = true;   // taps follow links

    // --- Delegate (held weakly, or as an observer pointer whose owner clears it first) ---
    std::shared_ptr<PanoramaViewDelegate> delegate() const;
    void setDelegate(std::weak_ptr<PanoramaViewDelegate> delegate);
    void setDelegateObserver(PanoramaViewDelegate* delegate);

    // --- Input (tests and the host) ---
    // The finger moves (dx, dy) points and the picture follows it: dragging
    // right turns the camera left, dragging down tilts it up, by the field of
    // view per view width. Reported as two camera moves. false when
    // orientation gestures are off, nothing is shown or the view has no width.
    bool simulatePan(double dx, double dy);
    // Zooms by log2(scale); false when zooming is off, nothing is shown or the scale is not positive.
    bool simulatePinch(double scale);
    // Follows the link nearest to the direction under the point; false when
    // navigation is off, nothing is shown or no link lies that way.
    bool simulateTapAtPoint(CGPoint point);
    // The heading under a horizontal position in the view.
    double headingAtX(double x) const;

protected:
    void boundsSizeDidChange(const CGSize& oldSize) override;

private:
    struct Lookup {
        enum class Kind { Identifier, NearCoordinate } kind;
        std::string panoramaID;
        CLLocationCoordinate2D coordinate{0, 0};
        double radius = 0;
        RunLoop::ItemId item = 0;
    };
    struct Animation {
        PanoramaCamera from;
        PanoramaCamera to;
        int step = 0;
        int steps = 1;
        double frame = kAnimationFrame;
    };

    void startLookup(Lookup lookup);
    void finishLookup();
    void show(const Panorama& panorama);
    void changeCamera(const PanoramaCamera& camera);
    void animationStep();
    void stopAnimation();

    std::optional<Panorama> m_panorama;
    PanoramaCamera m_camera;
    std::optional<Lookup> m_lookup;
    std::optional<Animation> m_animation;
    std::optional<RunLoop::ItemId> m_animationItem;
    std::weak_ptr<PanoramaViewDelegate> m_delegate;
    PanoramaViewDelegate* m_delegateObserver = nullptr;
};
