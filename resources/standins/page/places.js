// Places over the fixture: text search, nearby (radar) search, suggestions,
// details and street-level availability. Each request function is part of
// the page contract and answers its block code through WayfelPage.reply.

WayfelPage.places = (function() {
    var fixture = WAYFEL_FIXTURE;
    var byKey = {};
    var hoodIndex = {};
    fixture.hoods.forEach(function(hood) { hoodIndex[hood.name] = hood.index; });
    // The search index comes written in the fixture (scripts/make_fixture.py): each place's
    // titleIndex, addressIndex and typeIndex (word indexes of its title, its address, and its
    // types with their fixture.typeWords), each neighbourhood's index and each street's mid
    // point. Working them out here made every load of the page several times slower.
    fixture.places.forEach(function(place) {
        byKey[place.key] = place;
        place.position = WayfelPage.point(place.lat, place.lng);
        place.hoodIndex = hoodIndex[place.hood];
    });
    return {fixture: fixture, byKey: byKey};
})();

WayfelPage.placeRecord = function(place) {
    var record = {
        title: place.title,
        description: place.address,
        position: WayfelPage.coordinateText(place.position),
        types: place.types.slice(),
        placesKey: place.key
    };
    if (place.bounds) {
        record.bounds = WayfelPage.boundsText(WayfelPage.boundsFromArray(place.bounds));
    }
    return record;
};

// Photos are served beside the page, so their addresses follow the page's own origin.
WayfelPage.photoURL = function(reference) {
    var m = /^([a-zA-Z][a-zA-Z0-9+.-]*:\/\/[^\/?#]+)/.exec(String(location.href));
    var origin = m ? m[1] : '';
    return origin + '/photos/' + reference + '.jpg';
};

WayfelPage.dayNames = ['Sunday', 'Monday', 'Tuesday', 'Wednesday', 'Thursday', 'Friday', 'Saturday'];

// A place's opening hours as a details record gives them, from the fixture's period codes: the
// opening day and time, then the closing day and time when there is one ("107001800", "00000").
// The fixture keeps them short because the page reads it at every load.
WayfelPage.openingHours = function(codes) {
    var periods = codes.map(function(code) {
        var period = {open: {day: Number(code[0]), time: code.substring(1, 5)}};
        if (code.length > 5) {
            period.close = {day: Number(code[5]), time: code.substring(6, 10)};
        }
        return period;
    });
    var clock = function(time) {
        var h = Number(time.substring(0, 2));
        var m = Number(time.substring(2));
        return ((h % 12) || 12) + ':' + (m < 10 ? '0' : '') + m + ' ' + (h < 12 ? 'AM' : 'PM');
    };
    var weekdayText = [1, 2, 3, 4, 5, 6, 0].map(function(day) {
        var spans;
        if (periods.length === 1 && !periods[0].close) {
            spans = 'Open 24 hours';
        } else {
            var parts = periods.filter(function(p) { return p.open.day === day; }).map(function(p) {
                return clock(p.open.time) + ' \u2013 ' + clock(p.close.time);
            });
            spans = parts.length > 0 ? parts.join(', ') : 'Closed';
        }
        return WayfelPage.dayNames[day] + ': ' + spans;
    });
    return {periods: periods, weekday_text: weekdayText};
};

WayfelPage.detailsRecord = function(place) {
    var record = WayfelPage.placeRecord(place);
    record.place_id = place.key;
    if (place.phone) {
        record.international_phone_number = place.phone;
    }
    if (place.website) {
        record.website = place.website;
    }
    record.url = 'https://maps.example.com/?cid=' + place.cid;
    if (place.rating !== undefined) {
        record.rating = place.rating;
        record.reviews = place.reviews;
    }
    if (place.hours) {
        record.opening_hours = WayfelPage.openingHours(place.hours);
    }
    if (place.photos && place.photos.length > 0) {
        record.photos = place.photos.map(function(photo) {
            return {
                url: WayfelPage.photoURL(photo.photo_reference),
                photo_reference: photo.photo_reference,
                width: photo.width,
                height: photo.height
            };
        });
    }
    return record;
};

WayfelPage.matchesAll = function(queryWords, words) {
    return WayfelPage.matchesAllIn(queryWords, [words]);
};

// As matchesAll over the lists (or word indexes) joined, without joining them.
WayfelPage.matchesAllIn = function(queryWords, lists) {
    return queryWords.length > 0 && queryWords.every(function(w) {
        return lists.some(function(words) { return WayfelPage.wordMatches(w, words); });
    });
};

// The word indexes a place is found by: its title, address, types and neighbourhood.
WayfelPage.placeIndexes = function(place) {
    return [place.titleIndex, place.addressIndex, place.typeIndex, place.hoodIndex];
};

// Best first: more query words in the title, then nearer the given centre, then by name.
WayfelPage.rank = function(places, queryWords, centre) {
    var scored = places.map(function(place) {
        var titleHits =
            queryWords.filter(function(w) { return WayfelPage.wordMatches(w, place.titleIndex); }).length;
        return {place: place, titleHits: titleHits, distance: WayfelPage.distance(centre, place.position)};
    });
    scored.sort(function(a, b) {
        if (a.titleHits !== b.titleHits) {
            return b.titleHits - a.titleHits;
        }
        if (a.distance !== b.distance) {
            return a.distance - b.distance;
        }
        return a.place.title < b.place.title ? -1 : a.place.title > b.place.title ? 1 : 0;
    });
    return scored.map(function(s) { return s.place; });
};

WayfelPage.cityCentre = function() {
    var city = WayfelPage.places.fixture.city;
    return WayfelPage.point(city.lat, city.lng);
};

// Matches of a free text, those inside the bounds when any are (a search is
// biased to the visible map), otherwise the matches anywhere.
WayfelPage.searchPlaces = function(query, bounds) {
    var queryWords = WayfelPage.queryWords(query);
    var matches = WayfelPage.places.fixture.places.filter(function(
        place) { return WayfelPage.matchesAllIn(queryWords, WayfelPage.placeIndexes(place)); });
    var centre = WayfelPage.cityCentre();
    if (bounds) {
        centre = WayfelPage.boundsCentre(bounds);
        var inside =
            matches.filter(function(place) { return WayfelPage.boundsContain(bounds, place.position); });
        if (inside.length > 0) {
            matches = inside;
        }
    }
    return WayfelPage.rank(matches, queryWords, centre);
};

WayfelPage.listPayload = function(places, limit) {
    if (places.length === 0) {
        return {error: 'ZERO_RESULTS'};
    }
    return {payload: JSON.stringify(places.slice(0, limit).map(WayfelPage.placeRecord))};
};

function textSearchWithBounds(query, boundsText, code) {
    WayfelPage.answer('SEARCH', [query, boundsText], code, function() {
        return WayfelPage.listPayload(WayfelPage.searchPlaces(query, WayfelPage.parseBounds(boundsText)), 20);
    });
}

// Nearby search: every place of the type inside the bounds, nearest to their centre first.
function radarSearchWithBounds(type, boundsText, code) {
    WayfelPage.answer('RADAR', [type, boundsText], code, function() {
        var bounds = WayfelPage.parseBounds(boundsText);
        var centre = bounds ? WayfelPage.boundsCentre(bounds) : WayfelPage.cityCentre();
        var found = WayfelPage.places.fixture.places.filter(function(place) {
            return place.types.indexOf(type) >= 0 &&
                (!bounds || WayfelPage.boundsContain(bounds, place.position));
        });
        found.sort(function(
            a,
            b) { return WayfelPage.distance(centre, a.position) - WayfelPage.distance(centre, b.position); });
        return WayfelPage.listPayload(found, 60);
    });
}

function getDetailsForPlaceWithKey(key, code) {
    WayfelPage.answer('DETAILS', [key], code, function() {
        var place = WayfelPage.places.byKey[key];
        return place ? {payload: JSON.stringify(WayfelPage.detailsRecord(place))} : {error: 'NOT_FOUND'};
    });
}

// Suggestions: places whose name or address has a word starting with each
// query word, then streets and neighbourhoods (without a place key, so the app
// searches their text). At most five. `offset` is the caret: text after it is ignored.
function autocompleteForQuery(query, offset, code, boundsText) {
    WayfelPage.answer('AUTOCOMPLETE', [query, boundsText], code, function() {
        var text = String(query);
        if (typeof offset === 'number' && offset > 0 && offset < text.length) {
            text = text.substring(0, offset);
        }
        var queryWords = WayfelPage.words(text);
        if (queryWords.length === 0) {
            return {error: 'ZERO_RESULTS'};
        }
        var bounds = WayfelPage.parseBounds(boundsText);
        var centre = bounds ? WayfelPage.boundsCentre(bounds) : WayfelPage.cityCentre();
        var fixture = WayfelPage.places.fixture;
        var places = fixture.places.filter(function(place) {
            return WayfelPage.matchesAllIn(queryWords, [place.titleIndex, place.addressIndex]);
        });
        var suggestions = WayfelPage.rank(places, queryWords, centre).slice(0, 4).map(function(place) {
            return {title: place.title, description: place.address, placesKey: place.key};
        });
        fixture.streets.forEach(function(street) {
            if (WayfelPage.matchesAll(queryWords, WayfelPage.words(street.name))) {
                suggestions.push(
                    {title: street.name, description: street.hood + ', London ' + street.district});
            }
        });
        fixture.hoods.forEach(function(hood) {
            if (WayfelPage.matchesAll(queryWords, WayfelPage.words(hood.name))) {
                suggestions.push({title: hood.name, description: 'London ' + hood.district + ', UK'});
            }
        });
        if (suggestions.length === 0) {
            return {error: 'ZERO_RESULTS'};
        }
        return {payload: JSON.stringify(suggestions.slice(0, 5))};
    });
}

// ---- Street level --------------------------------------------------------

// Panoramas stand on a grid (WAYFEL_PANORAMAS.step, about 50 m) inside each
// covered rectangle; the answer is the identifier of the grid point nearest to
// the point of the nearest covered rectangle within range. The panorama view's
// stand-in service (platform/mapview/PanoramaService) follows the same rule
// over the same file: change both together.
WayfelPage.panoramaNear = function(p, rangeMetres) {
    var best = null;
    var step = WAYFEL_PANORAMAS.step;
    WAYFEL_PANORAMAS.areas.forEach(function(area) {
        var b = WayfelPage.boundsFromArray(area.bounds);
        var clamped = WayfelPage.point(
            Math.min(Math.max(p.lat, b.south), b.north), Math.min(Math.max(p.lng, b.west), b.east));
        var d = WayfelPage.distance(p, clamped);
        if (d <= rangeMetres && (best === null || d < best.distance)) {
            var row = Math.round((clamped.lat - b.south) / step.lat);
            var column = Math.round((clamped.lng - b.west) / step.lng);
            best = {distance: d, id: 'pano-' + area.id + '-' + row + '-' + column};
        }
    });
    return best ? best.id : null;
};

WayfelPage.streetView = function(coordinateText, range, code) {
    WayfelPage.answer('STREET_VIEW', [coordinateText], code, function() {
        var p = WayfelPage.parseCoordinate(coordinateText);
        if (!p) {
            return {error: 'UNKNOWN_ERROR'};
        }
        var id = WayfelPage.panoramaNear(p, range);
        return id ? {payload: id} : {error: 'ZERO_RESULTS'};
    });
};

// Without a range the search reaches 50 m, like the vendor's default.
function checkForStreetViewAvailability(coordinateText, code) {
    WayfelPage.streetView(coordinateText, 50, code);
}

function checkForStreetViewAvailabilityWithRange(coordinateText, range, code) {
    WayfelPage.streetView(coordinateText, Math.max(0, Number(range) || 0), code);
}
