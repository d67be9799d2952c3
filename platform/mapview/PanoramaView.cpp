#include "platform/mapview/PanoramaView.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/log/Log.h"
#include "platform/mapview/PanoramaService.h"
#include "platform/mapview/PanoramaViewDelegate.h"

namespace {

// The signed difference b - a in degrees, the short way round: [-180, 180).
double headingDifference(double a, double b) {
    double d = std::fmod(b - a + 180, 360.0);
    if (d < 0) {
        d += 360;
    }
    return d - 180;
}

double easeInOut(double t) {
    return t < 0.5 ? 2 * t * t : 1 - 2 * (1 - t) * (1 - t);
}

PanoramaCamera interpolate(const PanoramaCamera& a, const PanoramaCamera& b, double t) {
    PanoramaCamera c;
    c.heading = a.heading + headingDifference(a.heading, b.heading) * t;
    c.pitch = a.pitch + (b.pitch - a.pitch) * t;
    c.zoom = static_cast<float>(a.zoom + (b.zoom - a.zoom) * t);
    return c.clamped(b);
}

}  // namespace

PanoramaView::PanoramaView(const CGRect& frame) : UIView(frame) {
    setBackgroundColor(UIColor::colorWithWhite(0.2));
}

PanoramaView::~PanoramaView() {
    RunLoop::main().cancelTarget(this);
}

// --- Panoramas ---

void PanoramaView::moveToPanoramaID(const std::string& panoramaID) {
    Lookup lookup{Lookup::Kind::Identifier, panoramaID};
    startLookup(std::move(lookup));
}

void PanoramaView::moveNearCoordinate(CLLocationCoordinate2D coordinate, double radius) {
    Lookup lookup{Lookup::Kind::NearCoordinate, {}, coordinate, radius};
    startLookup(std::move(lookup));
}

void PanoramaView::startLookup(Lookup lookup) {
    if (m_lookup) {
        RunLoop::main().cancel(m_lookup->item);
    }
    lookup.item = RunLoop::main().postAfter(
        kLookupDelay, [this] { finishLookup(); }, this, "panorama");
    m_lookup = std::move(lookup);
}

void PanoramaView::finishLookup() {
    auto guard = weak_from_this().lock();
    Lookup lookup = std::move(*m_lookup);
    m_lookup.reset();
    const PanoramaService& service = PanoramaService::shared();
    PanoramaService::Result result = lookup.kind == Lookup::Kind::Identifier
                                         ? service.panoramaWithID(lookup.panoramaID)
                                         : service.panoramaNearCoordinate(lookup.coordinate, lookup.radius);
    auto d = delegate();
    if (result.error) {
        if (!d) {
            return;
        }
        if (lookup.kind == Lookup::Kind::Identifier) {
            d->errorOnMoveToPanoramaID(*this, *result.error, lookup.panoramaID);
        } else {
            d->errorOnMoveNearCoordinate(*this, *result.error, lookup.coordinate);
        }
        return;
    }
    if (!result.panorama) {
        if (d) {
            d->didMoveToPanoramaNearCoordinate(*this, nullptr, lookup.coordinate);
        }
        return;
    }
    show(*result.panorama);
    // The delegate may have started another move or let go of the view meanwhile.
    if (d && lookup.kind == Lookup::Kind::NearCoordinate && m_panorama) {
        Panorama shown = *m_panorama;
        d->didMoveToPanoramaNearCoordinate(*this, &shown, lookup.coordinate);
    }
    if (auto now = delegate()) {
        now->didMoveCamera(*this, m_camera);
    }
}

void PanoramaView::show(const Panorama& panorama) {
    m_panorama = panorama;
    setNeedsDisplay();
    if (auto d = delegate()) {
        d->didMoveToPanorama(*this, panorama);
    }
}

// --- Camera ---

void PanoramaView::setCamera(const PanoramaCamera& camera) {
    auto guard = weak_from_this().lock();
    stopAnimation();
    changeCamera(camera.clamped(m_camera));
}

void PanoramaView::animateToCamera(const PanoramaCamera& camera, double duration) {
    if (!(duration > 0) || !std::isfinite(duration)) {
        setCamera(camera);
        return;
    }
    stopAnimation();
    Animation animation{m_camera, camera.clamped(m_camera)};
    animation.steps = std::max(1, static_cast<int>(std::ceil(std::min(duration, 60.0) / kAnimationFrame)));
    animation.frame = std::min(duration, 60.0) / animation.steps;
    m_animation = animation;
    m_animationItem = RunLoop::main().postAfter(
        animation.frame, [this] { animationStep(); }, this, "camera");
}

void PanoramaView::updateCamera(const PanoramaCameraUpdate& update, double duration) {
    animateToCamera(update.apply(m_camera), duration);
}

void PanoramaView::animationStep() {
    auto guard = weak_from_this().lock();
    m_animationItem.reset();
    if (!m_animation) {
        return;
    }
    int step = ++m_animation->step;
    bool last = step >= m_animation->steps;
    PanoramaCamera next = last ? m_animation->to
                               : interpolate(m_animation->from, m_animation->to,
                                             easeInOut(static_cast<double>(step) / m_animation->steps));
    if (last) {
        m_animation.reset();
    } else {
        m_animationItem = RunLoop::main().postAfter(
            m_animation->frame, [this] { animationStep(); }, this, "camera");
    }
    changeCamera(next);
}

void PanoramaView::stopAnimation() {
    if (m_animationItem) {
        RunLoop::main().cancel(*m_animationItem);
        m_animationItem.reset();
    }
    m_animation.reset();
}

void PanoramaView::changeCamera(const PanoramaCamera& camera) {
    m_camera = camera;
    setNeedsDisplay();
    if (auto d = delegate()) {
        d->didMoveCamera(*this, m_camera);
    }
}

void PanoramaView::boundsSizeDidChange(const CGSize& /*oldSize*/) {
    setNeedsDisplay();
}

// --- Delegate ---

std::shared_ptr<PanoramaViewDelegate> PanoramaView::delegate() const {
    if (m_delegateObserver != nullptr) {
        // Non-owning: the observer's owner answers for its lifetime.
        return std::shared_ptr<PanoramaViewDelegate>(std::shared_ptr<void>(), m_delegateObserver);
    }
    return m_delegate.lock();
}

void PanoramaView::setDelegate(std::weak_ptr<PanoramaViewDelegate> delegate) {
    m_delegate = std::move(delegate);
    m_delegateObserver = nullptr;
}

void PanoramaView::setDelegateObserver(PanoramaViewDelegate* delegate) {
    m_delegateObserver = delegate;
    m_delegate.reset();
}

// --- Input ---

double PanoramaView::headingAtX(double x) const {
    double width = bounds().size.width;
    double offset = width > 0 ? (x - width / 2) * m_camera.fieldOfView() / width : 0;
    return PanoramaCamera{m_camera.heading + offset, 0, 1}.clamped().heading;
}

bool PanoramaView::simulatePan(double dx, double dy) {
    double width = bounds().size.width;
    if (!orientationGestures || !m_panorama || !(width > 0) || !std::isfinite(dx) || !std::isfinite(dy)) {
        return false;
    }
    auto guard = weak_from_this().lock();
    stopAnimation();
    double degreesPerPoint = m_camera.fieldOfView() / width;
    // Reported in two steps, as a drag is.
    for (int half = 0; half < 2; ++half) {
        PanoramaCamera next = m_camera;
        next.heading -= dx / 2 * degreesPerPoint;
        next.pitch += dy / 2 * degreesPerPoint;
        changeCamera(next.clamped(m_camera));
    }
    return true;
}

bool PanoramaView::simulatePinch(double scale) {
    if (!zoomGestures || !m_panorama || !std::isfinite(scale) || scale <= 0) {
        return false;
    }
    auto guard = weak_from_this().lock();
    stopAnimation();
    PanoramaCamera next = m_camera;
    next.zoom = static_cast<float>(std::clamp(m_camera.zoom + std::log2(scale), -1e9, 1e9));
    changeCamera(next.clamped(m_camera));
    return true;
}

bool PanoramaView::simulateTapAtPoint(CGPoint point) {
    if (!navigationGestures || !m_panorama || !std::isfinite(point.x) ||
        !CGRectContainsPoint(bounds(), point)) {
        return false;
    }
    double heading = headingAtX(point.x);
    const PanoramaLink* nearest = nullptr;
    for (const PanoramaLink& link : m_panorama->links) {
        double off = std::abs(headingDifference(heading, link.heading));
        if (off <= kLinkTapTolerance &&
            (nearest == nullptr || off < std::abs(headingDifference(heading, nearest->heading)))) {
            nearest = &link;
        }
    }
    if (nearest == nullptr) {
        return false;
    }
    moveToPanoramaID(nearest->panoramaID);
    return true;
}
