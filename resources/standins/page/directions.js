// Directions between any two points for DRIVING, BICYCLING, WALKING and
// TRANSIT. Routes are drawn from straight lines bent through seeded
// waypoints; step names come from the fixture's streets, transit from its
// lines. The same request always gets the same routes.

WayfelPage.directions = {
    modes: {
        DRIVING: {speed: 22 / 3.6, detour: 1.3},
        BICYCLING: {speed: 14 / 3.6, detour: 1.2},
        WALKING: {speed: 4.8 / 3.6, detour: 1.15}
    },
    // Driving through here crosses a charging zone: the route has tolls unless they are avoided.
    chargingZone: {south: 51.505, west: -0.145, north: 51.522, east: -0.085},
    // Farther than this from the city centre there is no data.
    serviceRadius: 60000,
    warnings: {
        WALKING: 'Walking directions are in beta. Use caution – This route may be missing sidewalks or ' +
            'pedestrian paths.',
        BICYCLING: 'Bicycling directions are in beta. Use caution – This route may contain streets that ' +
            'aren\'t suited for bicycling.',
        TOLLS: 'This route has tolls.'
    },
    vehicleWords: {SUBWAY: 'Underground', RAIL: 'Train', BUS: 'Bus'},
    compass: ['north', 'northeast', 'east', 'southeast', 'south', 'southwest', 'west', 'northwest']
};

// An instruction's attributes reach the app with each quote written as slash
// and quote (style=/"...\/">); the app repairs them before reading the JSON.
WayfelPage.directionsPayload = function(routes) {
    return JSON.stringify(routes).replace(/=\\"/g, '=/"').replace(/\\">/g, '/">');
};

WayfelPage.smallBlock = function(text) {
    return '<div style="font-size:0.9em">' + text + '</div>';
};

WayfelPage.nearestStreet = function(p) {
    var best = null;
    WayfelPage.places.fixture.streets.forEach(function(street) {
        var d = WayfelPage.distance(p, street.mid);
        if (best === null || d < best.d) {
            best = {street: street, d: d};
        }
    });
    return best.street;
};

// A destination text: a coordinate text, a coordinate in parentheses, or a
// place, street or neighbourhood named in the fixture. null when unknown.
WayfelPage.resolveDestination = function(text) {
    if (typeof text !== 'string' || text.trim() === '') {
        return null;
    }
    var p = WayfelPage.parseCoordinate(text);
    if (p) {
        var street = WayfelPage.nearestStreet(p);
        return {point: p, name: street.name, description: street.name + ', London ' + street.district};
    }
    var fixture = WayfelPage.places.fixture;
    var folded = WayfelPage.words(text).join(' ');
    var same = function(name) { return WayfelPage.words(name).join(' ') === folded; };
    var place = fixture.places.filter(function(candidate) { return same(candidate.title); })[0];
    if (!place) {
        var street = fixture.streets.filter(function(candidate) { return same(candidate.name); })[0];
        if (street) {
            return {
                point: street.mid,
                name: street.name,
                description: street.name + ', London ' + street.district
            };
        }
        var hood = fixture.hoods.filter(function(candidate) { return same(candidate.name); })[0];
        if (hood) {
            return {
                point: WayfelPage.point(hood.lat, hood.lng),
                name: hood.name,
                description: hood.name + ', London ' + hood.district
            };
        }
        place = WayfelPage.searchPlaces(text, null)[0];
    }
    if (!place) {
        return null;
    }
    return {point: place.position, name: place.title, description: place.title + ', ' + place.address};
};

WayfelPage.compassWord = function(bearing) {
    return WayfelPage.directions.compass[Math.round(bearing / 45) % 8];
};

// Points of a straight piece, ends included: the drawn line and its extents.
WayfelPage.segment = function(points, pieces) {
    var path = [];
    for (var i = 0; i + 1 < points.length; i++) {
        for (var k = 0; k < pieces; k++) {
            path.push(WayfelPage.interpolate(points[i], points[i + 1], k / pieces));
        }
    }
    path.push(points[points.length - 1]);
    var bounds = [];
    for (var j = 0; j + 1 < path.length; j++) {
        bounds.push(WayfelPage.boundsText(WayfelPage.boundsOfPoints([path[j], path[j + 1]])));
    }
    return {points: path, record: {path: path.map(WayfelPage.coordinateText), bounds: bounds}};
};

WayfelPage.crossesZone = function(a, b) {
    for (var k = 0; k <= 10; k++) {
        if (WayfelPage.boundsContain(
                WayfelPage.directions.chargingZone, WayfelPage.interpolate(a, b, k / 10))) {
            return true;
        }
    }
    return false;
};

WayfelPage.pushOutOfZone = function(p) {
    var z = WayfelPage.directions.chargingZone;
    if (!WayfelPage.boundsContain(z, p)) {
        return p;
    }
    var margin = 0.0025;
    var choices = [
        WayfelPage.point(z.south - margin, p.lng), WayfelPage.point(z.north + margin, p.lng),
        WayfelPage.point(p.lat, z.west - margin * 1.6), WayfelPage.point(p.lat, z.east + margin * 1.6)
    ];
    choices.sort(function(x, y) { return WayfelPage.distance(p, x) - WayfelPage.distance(p, y); });
    return choices[0];
};

WayfelPage.turnText = function(previousBearing, bearing) {
    var turn = ((bearing - previousBearing + 540) % 360) - 180;
    var side = turn < 0 ? 'left' : 'right';
    if (Math.abs(turn) < 20) {
        return 'Continue onto';
    }
    if (Math.abs(turn) < 60) {
        return 'Slight <b>' + side + '</b> onto';
    }
    return 'Turn <b>' + side + '</b> onto';
};

WayfelPage.summaryOf = function(names, lengths) {
    var order = names.map(function(name, i) { return i; });
    order.sort(function(x, y) { return lengths[y] - lengths[x]; });
    var picked = [];
    order.forEach(function(i) {
        if (picked.length < 2 && picked.indexOf(names[i]) < 0) {
            picked.push(names[i]);
        }
    });
    return picked.join(' and ');
};

// One route of a road mode. `alternative` 0 is the most direct, 1 and 2 bend left and right.
WayfelPage.roadRoute = function(from, to, mode, alternative, options) {
    var settings = WayfelPage.directions.modes[mode];
    var a = from.point;
    var b = to.point;
    var rng = WayfelPage.random([
        WayfelPage.coordinateText(a), WayfelPage.coordinateText(b), mode, alternative, options.avoidTolls,
        options.avoidHighways
    ].join('|'));
    var straight = WayfelPage.distance(a, b);
    var legs = Math.min(7, Math.max(2, Math.round(straight / 700) + 1));
    var heading = WayfelPage.bearing(a, b) * Math.PI / 180;
    var waypoints = [a];
    for (var i = 1; i < legs; i++) {
        var t = i / legs;
        var side = alternative === 1 ? 1 : alternative === 2 ? -1 : (rng() < 0.5 ? -1 : 1);
        var bend = straight * (alternative === 0 ? 0.05 : 0.14) * (0.6 + 0.8 * rng()) * Math.sin(Math.PI * t);
        var w = WayfelPage.offset(
            WayfelPage.interpolate(a, b, t), -side * bend * Math.sin(heading),
            side * bend * Math.cos(heading));
        if (mode === 'DRIVING' && options.avoidTolls) {
            w = WayfelPage.pushOutOfZone(w);
        }
        waypoints.push(w);
    }
    waypoints.push(b);

    var names = [];
    var lengths = [];
    var arterial = -1;
    for (var leg = 0; leg + 1 < waypoints.length; leg++) {
        var mid = WayfelPage.interpolate(waypoints[leg], waypoints[leg + 1], 0.5);
        var streets =
            WayfelPage.places.fixture.streets.slice()
                .sort(function(
                    x, y) { return WayfelPage.distance(mid, x.mid) - WayfelPage.distance(mid, y.mid); })
                .slice(0, 3)
                .filter(function(street) { return street.name !== names[leg - 1]; });
        names.push(streets[Math.floor(rng() * streets.length)].name);
        lengths.push(WayfelPage.distance(waypoints[leg], waypoints[leg + 1]));
    }
    if (mode === 'DRIVING' && !options.avoidHighways && straight > 4000) {
        arterial = lengths.indexOf(Math.max.apply(null, lengths));
        var hood = WayfelPage.nearestStreet(waypoints[arterial]).hood;
        names[arterial] = hood + ' Road (A' + (3200 + WayfelPage.hash(hood) % 700) + ')';
    }

    var steps = [];
    var path = [];
    var all = [];
    var tolls = false;
    var totalDistance = 0;
    var totalSeconds = 0;
    for (var s = 0; s < names.length; s++) {
        var start = waypoints[s];
        var end = waypoints[s + 1];
        var bearing = WayfelPage.bearing(start, end);
        var instructions;
        if (s === 0) {
            instructions = 'Head <b>' + WayfelPage.compassWord(bearing) + '</b> on <b>' + names[0] + '</b>';
            if (names.length > 1) {
                instructions += ' toward <b>' + names[1] + '</b>';
            }
        } else {
            instructions = WayfelPage.turnText(WayfelPage.bearing(waypoints[s - 1], start), bearing) +
                ' <b>' + names[s] + '</b>';
        }
        if (mode === 'DRIVING' && !options.avoidTolls && WayfelPage.crossesZone(start, end)) {
            tolls = true;
            instructions += WayfelPage.smallBlock('Toll road');
        }
        if (s === names.length - 1) {
            instructions +=
                WayfelPage.smallBlock('Destination will be on the ' + (rng() < 0.5 ? 'left' : 'right'));
        }
        var metres = lengths[s] * settings.detour;
        var seconds = metres / settings.speed / (s === arterial ? 1.6 : 1);
        totalDistance += metres;
        totalSeconds += seconds;
        var segment = WayfelPage.segment([start, end], 4);
        path.push(segment.record);
        all = all.concat(segment.points);
        steps.push({
            instructions: instructions,
            startLatLng: WayfelPage.coordinateText(start),
            endLatLng: WayfelPage.coordinateText(end),
            duration: WayfelPage.durationText(seconds),
            distance: WayfelPage.distanceText(metres)
        });
    }

    var warnings = [];
    if (WayfelPage.directions.warnings[mode]) {
        warnings.push(WayfelPage.directions.warnings[mode]);
    }
    if (tolls) {
        warnings.push(WayfelPage.directions.warnings.TOLLS);
    }
    return {
        bounds: WayfelPage.boundsText(WayfelPage.boundsOfPoints(all)),
        path: path,
        steps: steps,
        endLatLng: WayfelPage.coordinateText(b),
        destination: to.description,
        summary: WayfelPage.summaryOf(names, lengths),
        duration: WayfelPage.durationText(totalSeconds),
        distance: WayfelPage.distanceText(totalDistance),
        copyright: WayfelPage.places.fixture.copyright,
        warnings: warnings,
        seconds: totalSeconds
    };
};

// ---- Transit -------------------------------------------------------------

WayfelPage.walkSpeed = 1.34;

// The quickest ride on each line: board at the stop that is best to walk to,
// leave at the one best to walk from.
WayfelPage.transitCandidates = function(a, b) {
    var walk = function(
        x, y) { return WayfelPage.distance(x, y) * WayfelPage.directions.modes.WALKING.detour; };
    var candidates = [];
    WayfelPage.places.fixture.lines.forEach(function(line) {
        var stops = line.stops.map(function(stop) { return WayfelPage.point(stop.lat, stop.lng); });
        var best = null;
        for (var i = 0; i < stops.length; i++) {
            for (var j = 0; j < stops.length; j++) {
                if (i === j) {
                    continue;
                }
                var ride = 0;
                var step = i < j ? 1 : -1;
                for (var k = i; k !== j; k += step) {
                    ride += WayfelPage.distance(stops[k], stops[k + step]) * 1.1;
                }
                var walkIn = walk(a, stops[i]);
                var walkOut = walk(stops[j], b);
                var seconds = (walkIn + walkOut) / WayfelPage.walkSpeed + line.headwayMinutes * 30 +
                    ride / (line.speedKmh / 3.6);
                if (best === null || seconds < best.seconds) {
                    best = {
                        line: line,
                        stops: stops,
                        from: i,
                        to: j,
                        ride: ride,
                        walkIn: walkIn,
                        walkOut: walkOut,
                        seconds: seconds
                    };
                }
            }
        }
        candidates.push(best);
    });
    candidates.sort(function(x, y) { return x.seconds - y.seconds; });
    return candidates;
};

WayfelPage.lineLabel = function(line) {
    return line.shortName ? WayfelPage.directions.vehicleWords[line.vehicle] + ' ' + line.shortName :
                            line.name;
};

// Times of one ride: leave so as to catch the first departure after reaching the stop.
WayfelPage.schedule = function(c, startMs) {
    var headway = c.line.headwayMinutes * 60000;
    var walkInMs = c.walkIn / WayfelPage.walkSpeed * 1000;
    var board = Math.ceil((startMs + walkInMs) / headway) * headway;
    var alight = board + c.ride / (c.line.speedKmh / 3.6) * 1000;
    return {
        leave: board - walkInMs,
        board: board,
        alight: alight,
        arrive: alight + c.walkOut / WayfelPage.walkSpeed * 1000
    };
};

WayfelPage.transitRoute = function(from, to, c, times) {
    var a = from.point;
    var b = to.point;
    var line = c.line;
    var boardStop = line.stops[c.from];
    var alightStop = line.stops[c.to];
    var boardPoint = c.stops[c.from];
    var alightPoint = c.stops[c.to];
    var steps = [];
    var path = [];
    var all = [];
    var addWalk = function(start, end, metres, target) {
        if (metres < 20) {
            return;
        }
        var segment = WayfelPage.segment([start, end], 3);
        path.push(segment.record);
        all = all.concat(segment.points);
        steps.push({
            instructions: 'Walk to ' + target,
            startLatLng: WayfelPage.coordinateText(start),
            endLatLng: WayfelPage.coordinateText(end),
            duration: WayfelPage.durationText(metres / WayfelPage.walkSpeed),
            distance: WayfelPage.distanceText(metres)
        });
    };
    addWalk(a, boardPoint, c.walkIn, boardStop.name);
    var direction = c.from < c.to ? 1 : -1;
    var ridePoints = [];
    for (var k = c.from; k !== c.to + direction; k += direction) {
        ridePoints.push(c.stops[k]);
    }
    var headsign = line.stops[direction > 0 ? line.stops.length - 1 : 0].name;
    var ride = WayfelPage.segment(ridePoints, 3);
    path.push(ride.record);
    all = all.concat(ride.points);
    var rideStep = {
        instructions: WayfelPage.directions.vehicleWords[line.vehicle] + ' towards ' + headsign,
        startLatLng: WayfelPage.coordinateText(boardPoint),
        endLatLng: WayfelPage.coordinateText(alightPoint),
        duration: WayfelPage.durationText((times.alight - times.board) / 1000),
        distance: WayfelPage.distanceText(c.ride),
        transitName: line.name,
        departureTime: WayfelPage.clockText(times.board),
        arrivalStop: alightStop.name,
        numStops: Math.abs(c.to - c.from)
    };
    if (line.shortName) {
        rideStep.transitShortName = line.shortName;
    }
    steps.push(rideStep);
    addWalk(alightPoint, b, c.walkOut, to.name);
    var label = WayfelPage.lineLabel(line);
    return {
        bounds: WayfelPage.boundsText(WayfelPage.boundsOfPoints(all)),
        path: path,
        steps: steps,
        endLatLng: WayfelPage.coordinateText(b),
        destination: to.description,
        summary: label,
        duration: WayfelPage.durationText((times.arrive - times.leave) / 1000),
        distance: WayfelPage.distanceText(c.walkIn + c.ride + c.walkOut),
        departureTime: WayfelPage.clockText(times.leave),
        arrivalTime: WayfelPage.clockText(times.arrive),
        transitModeString: 'Walk ＞ ' + label + ' ＞ Walk',
        copyright: WayfelPage.places.fixture.copyright,
        warnings: [WayfelPage.directions.warnings.WALKING],
        transitCompanies: [WayfelPage.places.fixture.companies[line.company]]
    };
};

// `arrival` and `departure` are milliseconds since 1970 or null (leave now).
WayfelPage.transitRoutes = function(from, to, arrival, departure) {
    var walking = WayfelPage.roadRoute(from, to, 'WALKING', 0, {});
    var startFor = function(c) {
        if (typeof departure === 'number') {
            return departure;
        }
        if (typeof arrival === 'number') {
            // Step back one departure at a time until the ride arrives in time.
            var start = arrival - c.seconds * 1000 - c.line.headwayMinutes * 60000;
            for (var i = 0; i < 4 && WayfelPage.schedule(c, start).arrive > arrival; i++) {
                start -= c.line.headwayMinutes * 60000;
            }
            return start;
        }
        return WayfelPage.now();
    };
    var routes = [];
    var seenLabels = [];
    WayfelPage.transitCandidates(from.point, to.point).forEach(function(c) {
        var label = WayfelPage.lineLabel(c.line);
        if (routes.length < 2 && c.seconds < walking.seconds && seenLabels.indexOf(label) < 0) {
            seenLabels.push(label);
            routes.push(WayfelPage.transitRoute(from, to, c, WayfelPage.schedule(c, startFor(c))));
        }
    });
    if (routes.length > 0) {
        return routes;
    }
    // Nothing beats walking: the walk itself is the transit answer.
    var leave = typeof departure === 'number' ? departure :
        typeof arrival === 'number'           ? arrival - walking.seconds * 1000 :
                                                WayfelPage.now();
    walking.departureTime = WayfelPage.clockText(leave);
    walking.arrivalTime = WayfelPage.clockText(leave + walking.seconds * 1000);
    walking.transitModeString = 'Walk';
    walking.transitCompanies = [];
    return [walking];
};

function requestDirections(from, to, mode, avoidTolls, avoidHighways, arrival, departure, code) {
    WayfelPage.answer('DIRECTIONS', [from, to, mode], code, function() {
        var travelMode = mode ? String(mode).toUpperCase() : 'DRIVING';
        if (travelMode !== 'TRANSIT' && !WayfelPage.directions.modes[travelMode]) {
            return {error: 'UNKNOWN_ERROR'};
        }
        var start = WayfelPage.resolveDestination(from);
        var end = WayfelPage.resolveDestination(to);
        if (!start || !end) {
            return {error: 'NOT_FOUND'};
        }
        var centre = WayfelPage.cityCentre();
        var radius = WayfelPage.directions.serviceRadius;
        if (WayfelPage.distance(start.point, end.point) < 1 ||
            WayfelPage.distance(centre, start.point) > radius ||
            WayfelPage.distance(centre, end.point) > radius) {
            return {error: 'ZERO_RESULTS'};
        }
        var routes;
        if (travelMode === 'TRANSIT') {
            routes = WayfelPage.transitRoutes(start, end, arrival, departure);
        } else {
            var straight = WayfelPage.distance(start.point, end.point);
            var count = travelMode === 'DRIVING' ? (straight > 1500    ? 3 :
                                                        straight > 500 ? 2 :
                                                                         1) :
                                                   (straight > 2000 ? 2 : 1);
            var options = {avoidTolls: avoidTolls === true, avoidHighways: avoidHighways === true};
            routes = [];
            for (var alternative = 0; alternative < count; alternative++) {
                routes.push(WayfelPage.roadRoute(start, end, travelMode, alternative, options));
            }
        }
        routes.forEach(function(route) { delete route.seconds; });
        return {payload: WayfelPage.directionsPayload(routes)};
    });
}
