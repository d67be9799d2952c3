// Places over the fixture: text search, nearby (radar) search, suggestions,
// details and street-level availability. Each request function is part of
// the page contract and answers its block code through WayfelPage.reply.

WayfelPage.places = (function() {
    var fixture = WAYFEL_FIXTURE;
    var byKey = {};
    fixture.places.forEach(function(place) {
        byKey[place.key] = place;
        place.position = WayfelPage.point(place.lat, place.lng);
        place.titleWords = WayfelPage.words(place.title);
        place.addressWords = WayfelPage.words(place.address);
        var typeWords = [];
        place.types.forEach(function(type) {
            typeWords = typeWords.concat(WayfelPage.words(type.replace(/_/g, ' ')));
            (fixture.typeWords[type] ||
             []).forEach(function(extra) { typeWords = typeWords.concat(WayfelPage.words(extra)); });
        });
        place.typeWords = typeWords;
        place.allWords = place.titleWords.concat(place.addressWords, typeWords, WayfelPage.words(place.hood));
    });
    fixture.streets.forEach(function(street) {
        street.mid = WayfelPage.interpolate(
            WayfelPage.point(street.a[0], street.a[1]), WayfelPage.point(street.b[0], street.b[1]), 0.5);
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
    if (place.opening_hours) {
        record.opening_hours = place.opening_hours;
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
    return queryWords.length > 0 &&
        queryWords.every(function(w) { return WayfelPage.wordMatches(w, words); });
};

// Best first: more query words in the title, then nearer the given centre, then by name.
WayfelPage.rank = function(places, queryWords, centre) {
    var scored = places.map(function(place) {
        var titleHits =
            queryWords.filter(function(w) { return WayfelPage.wordMatches(w, place.titleWords); }).length;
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
        place) { return WayfelPage.matchesAll(queryWords, place.allWords); });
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
            return WayfelPage.matchesAll(queryWords, place.titleWords.concat(place.addressWords));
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
