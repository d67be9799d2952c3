#pragma once
// What a panorama view tells its delegate. Every method has a do-nothing
// default. Called on the main thread, on the run-loop turn the service's
// answer arrives (never inside the move call itself).
//
// A move that finds a panorama reports, in this order: didMoveToPanorama,
// then (for a move near a coordinate) didMoveToPanoramaNearCoordinate, then
// didMoveCamera. A move near a coordinate that finds nothing within its
// radius reports didMoveToPanoramaNearCoordinate with no panorama, and the
// view keeps what it showed. A move that fails (the service can't answer,
// unusable arguments, an unknown identifier) reports the error of its kind.

#include <string>

#include "platform/location/CLLocationCoordinate2D.h"
#include "platform/mapview/Panorama.h"
#include "platform/mapview/PanoramaCamera.h"

class PanoramaView;

class PanoramaViewDelegate {
public:
    virtual ~PanoramaViewDelegate() = default;

    // The view now shows `panorama`.
    virtual void didMoveToPanorama(PanoramaView& /*view*/, const Panorama& /*panorama*/) {}
    // The answer to moveNearCoordinate: the panorama found, or null for none within the radius.
    virtual void didMoveToPanoramaNearCoordinate(PanoramaView& /*view*/, const Panorama* /*panorama*/,
                                                 CLLocationCoordinate2D /*coordinate*/) {}
    virtual void errorOnMoveNearCoordinate(PanoramaView& /*view*/, const std::string& /*error*/,
                                           CLLocationCoordinate2D /*coordinate*/) {}
    virtual void errorOnMoveToPanoramaID(PanoramaView& /*view*/, const std::string& /*error*/,
                                         const std::string& /*panoramaID*/) {}
    // Once for an immediate change, once per step of an animated or gesture
    // change, and once after every change of panorama.
    virtual void didMoveCamera(PanoramaView& /*view*/, const PanoramaCamera& /*camera*/) {}
};
