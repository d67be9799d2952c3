#pragma once
// Where the panorama view finds its panoramas: the stand-in coverage that the
// loopback hosted page answers street-level checks from
// (standins/page/panoramas.js in the bundle, written by
// scripts/make_fixture.py), so that the page's "available here" and the
// view's moves always agree. Panoramas stand on a grid in each covered
// rectangle and are named "pano-<area>-<row>-<column>"; a search near a
// point takes the covered rectangle nearest to it (within the radius) and
// the grid point nearest to that rectangle's closest point, exactly as the
// page's script does.
//
// The coverage is read once per resource folder. Lookups are pure and answer
// at once; the view adds the delay of a round trip. Main thread only.

#include <optional>
#include <string>

#include "platform/mapview/Panorama.h"

class PanoramaService {
public:
    // A lookup's answer: a panorama, none (a search that found nothing within
    // its radius), or an error (the coverage can't be read, unusable
    // arguments, an unknown identifier).
    struct Result {
        std::optional<Panorama> panorama;
        std::optional<std::string> error;
    };

    static PanoramaService& shared();

    Result panoramaWithID(const std::string& panoramaID) const;
    // `radius` in metres, 0 or more.
    Result panoramaNearCoordinate(CLLocationCoordinate2D coordinate, double radius) const;

    // --- For tests and the host ---
    // Every lookup fails with `error` until cleared with nullopt (a service that is down).
    void setFailure(std::optional<std::string> error) { m_failure = std::move(error); }
    const std::optional<std::string>& failure() const { return m_failure; }
    // Forgets the failure and the coverage read so far.
    static void reset();

private:
    std::optional<std::string> m_failure;
};
