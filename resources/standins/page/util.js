// Shared helpers of the stand-in page: seeded numbers, geometry, display texts
// and the reply navigations. The page runs in the app's headless web view,
// which offers window, document.title, location, timers and console only:
// no DOM, no network. Everything here is plain ECMAScript.

var WayfelPage = {
    region: 'US',
    // Milliseconds before each kind of answer, like a service's round trip.
    // Fixed per kind so that tests can predict the order of answers.
    replyDelays: {SEARCH: 30, RADAR: 30, AUTOCOMPLETE: 10, DETAILS: 20, DIRECTIONS: 50, STREET_VIEW: 15},
    // A number here replaces every delay above (tests set it through the web view).
    replyDelayOverride: null,
    metresPerDegree: 111320,
    earthRadius: 6371009,
    // "Now" for transit times: the web view's clock, which is the app's own
    // (virtual under tests and scenarios), never the machine's.
    now: function() { return Date.now(); }
};

// ---- Replies -------------------------------------------------------------

WayfelPage.navigate = function(url) {
    location.href = url;
};

WayfelPage.reply = function(kind, code, ok, payload) {
    var delay = WayfelPage.replyDelayOverride !== null ? WayfelPage.replyDelayOverride :
                                                         WayfelPage.replyDelays[kind] || 0;
    // encodeURIComponent escapes "/" too: the reply grammar splits at every raw slash.
    var url =
        'wayfel+://runBlock/' + code + '/' + (ok ? 'SUCCESS' : 'ERROR') + '/' + encodeURIComponent(payload);
    setTimeout(function() { WayfelPage.navigate(url); }, delay);
};

WayfelPage.succeed = function(kind, code, payload) {
    WayfelPage.reply(kind, code, true, payload);
};

WayfelPage.fail = function(kind, code, errorCode) {
    WayfelPage.reply(kind, code, false, errorCode);
};

// Test hook: any text argument "__error:CODE" makes the request answer CODE.
WayfelPage.forcedError = function(args) {
    for (var i = 0; i < args.length; i++) {
        if (typeof args[i] === 'string' && args[i].indexOf('__error:') === 0) {
            return args[i].substring(8);
        }
    }
    return null;
};

// Runs one request: forced errors first, then `body`, which returns
// {payload: text} or {error: code}; a thrown exception answers UNKNOWN_ERROR.
WayfelPage.answer = function(kind, args, code, body) {
    var forced = WayfelPage.forcedError(args);
    if (forced !== null) {
        WayfelPage.fail(kind, code, forced);
        return;
    }
    var result;
    try {
        result = body();
    } catch (e) {
        console.log('stand-in page: ' + kind + ' failed: ' + e);
        result = {error: 'UNKNOWN_ERROR'};
    }
    if (result.error) {
        WayfelPage.fail(kind, code, result.error);
    } else {
        WayfelPage.succeed(kind, code, result.payload);
    }
};

// ---- Seeded numbers ------------------------------------------------------

WayfelPage.hash = function(text) {
    var h = 2166136261;
    for (var i = 0; i < text.length; i++) {
        h ^= text.charCodeAt(i);
        h = Math.imul(h, 16777619) >>> 0;
    }
    return h >>> 0;
};

// A small seeded generator (mulberry32): the same question gets the same answer.
WayfelPage.random = function(seedText) {
    var state = WayfelPage.hash(seedText);
    return function() {
        state = (state + 0x6D2B79F5) >>> 0;
        var t = state;
        t = Math.imul(t ^ (t >>> 15), t | 1);
        t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
        return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
    };
};

// ---- Coordinates and bounds ----------------------------------------------

WayfelPage.point = function(lat, lng) {
    return {lat: lat, lng: lng};
};

// The app's coordinate text: "%f,%f", six decimals, no spaces.
WayfelPage.coordinateText = function(p) {
    return p.lat.toFixed(6) + ',' + p.lng.toFixed(6);
};

// Accepts "lat,lng" and "(lat,lng)" with optional spaces; null otherwise.
WayfelPage.parseCoordinate = function(text) {
    if (typeof text !== 'string') {
        return null;
    }
    var m = /^\s*\(?\s*(-?\d+(?:\.\d+)?)\s*,\s*(-?\d+(?:\.\d+)?)\s*\)?\s*$/.exec(text);
    if (!m) {
        return null;
    }
    var lat = parseFloat(m[1]);
    var lng = parseFloat(m[2]);
    if (lat < -90 || lat > 90 || lng < -180 || lng > 180) {
        return null;
    }
    return WayfelPage.point(lat, lng);
};

// Bounds text: south-west latitude, longitude, north-east latitude, longitude.
// null when malformed or all zero (the app sends zeros when its map has no projection).
WayfelPage.parseBounds = function(text) {
    if (typeof text !== 'string') {
        return null;
    }
    var parts = text.split(',');
    if (parts.length !== 4) {
        return null;
    }
    var n = parts.map(function(part) { return parseFloat(part); });
    if (n.some(isNaN) || n.every(function(v) { return v === 0; })) {
        return null;
    }
    return {south: n[0], west: n[1], north: n[2], east: n[3]};
};

WayfelPage.boundsText = function(b) {
    return WayfelPage.coordinateText(WayfelPage.point(b.south, b.west)) + ',' +
        WayfelPage.coordinateText(WayfelPage.point(b.north, b.east));
};

WayfelPage.boundsFromArray = function(a) {
    return {south: a[0], west: a[1], north: a[2], east: a[3]};
};

WayfelPage.boundsContain = function(b, p) {
    if (p.lat < b.south || p.lat > b.north) {
        return false;
    }
    // Bounds crossing the 180-degree meridian have west > east.
    return b.west <= b.east ? (p.lng >= b.west && p.lng <= b.east) : (p.lng >= b.west || p.lng <= b.east);
};

WayfelPage.boundsCentre = function(b) {
    return WayfelPage.point((b.south + b.north) / 2, (b.west + b.east) / 2);
};

WayfelPage.boundsOfPoints = function(points) {
    var b = {south: 90, west: 180, north: -90, east: -180};
    points.forEach(function(p) {
        b.south = Math.min(b.south, p.lat);
        b.north = Math.max(b.north, p.lat);
        b.west = Math.min(b.west, p.lng);
        b.east = Math.max(b.east, p.lng);
    });
    return b;
};

WayfelPage.distance = function(a, b) {
    var rad = Math.PI / 180;
    var dLat = (b.lat - a.lat) * rad;
    var dLng = (b.lng - a.lng) * rad;
    var h = Math.sin(dLat / 2) * Math.sin(dLat / 2) +
        Math.cos(a.lat * rad) * Math.cos(b.lat * rad) * Math.sin(dLng / 2) * Math.sin(dLng / 2);
    return 2 * WayfelPage.earthRadius * Math.asin(Math.min(1, Math.sqrt(h)));
};

// Degrees clockwise from north.
WayfelPage.bearing = function(a, b) {
    var rad = Math.PI / 180;
    var y = Math.sin((b.lng - a.lng) * rad) * Math.cos(b.lat * rad);
    var x = Math.cos(a.lat * rad) * Math.sin(b.lat * rad) -
        Math.sin(a.lat * rad) * Math.cos(b.lat * rad) * Math.cos((b.lng - a.lng) * rad);
    return (Math.atan2(y, x) / rad + 360) % 360;
};

WayfelPage.interpolate = function(a, b, t) {
    return WayfelPage.point(a.lat + (b.lat - a.lat) * t, a.lng + (b.lng - a.lng) * t);
};

WayfelPage.offset = function(p, northMetres, eastMetres) {
    var m = WayfelPage.metresPerDegree;
    return WayfelPage.point(
        p.lat + northMetres / m, p.lng + eastMetres / (m * Math.cos(p.lat * Math.PI / 180)));
};

// ---- Display texts -------------------------------------------------------

WayfelPage.imperial = function() {
    return typeof shouldUseImperialUnits !== 'undefined' && shouldUseImperialUnits === true;
};

WayfelPage.distanceText = function(metres) {
    if (WayfelPage.imperial()) {
        var miles = metres / 1609.344;
        return miles < 0.1 ? Math.max(1, Math.round(metres * 3.28084)) + ' ft' : miles.toFixed(1) + ' mi';
    }
    return metres < 1000 ? Math.max(1, Math.round(metres)) + ' m' : (metres / 1000).toFixed(1) + ' km';
};

WayfelPage.durationText = function(seconds) {
    var minutes = Math.max(1, Math.round(seconds / 60));
    var plural = function(n, word) { return n + ' ' + word + (n === 1 ? '' : 's'); };
    if (minutes < 60) {
        return plural(minutes, 'min');
    }
    var hours = Math.floor(minutes / 60);
    var rest = minutes % 60;
    return rest === 0 ? plural(hours, 'hour') : plural(hours, 'hour') + ' ' + plural(rest, 'min');
};

// British Summer Time runs from the last Sunday of March to the last Sunday
// of October, changing at 01:00 UTC.
WayfelPage.londonOffsetMinutes = function(ms) {
    var year = new Date(ms).getUTCFullYear();
    var lastSunday = function(month) {
        var last = new Date(Date.UTC(year, month + 1, 0));
        return Date.UTC(year, month, last.getUTCDate() - last.getUTCDay(), 1);
    };
    return ms >= lastSunday(2) && ms < lastSunday(9) ? 60 : 0;
};

// "9:05am", London time.
WayfelPage.clockText = function(ms) {
    var d = new Date(ms + WayfelPage.londonOffsetMinutes(ms) * 60000);
    var h = d.getUTCHours();
    var m = d.getUTCMinutes();
    return ((h % 12) || 12) + ':' + (m < 10 ? '0' : '') + m + (h < 12 ? 'am' : 'pm');
};

// ---- Words ---------------------------------------------------------------

WayfelPage.fold = function(text) {
    return String(text)
        .toLowerCase()
        .replace(/[àáâä]/g, 'a')
        .replace(/[èéêë]/g, 'e')
        .replace(/[ìíîï]/g, 'i')
        .replace(/[òóôö]/g, 'o')
        .replace(/[ùúûü]/g, 'u')
        .replace(/ç/g, 'c')
        .replace(/ñ/g, 'n')
        .replace(/['’]/g, '')
        .replace(/&/g, ' and ');
};

WayfelPage.words = function(text) {
    return WayfelPage.fold(text).split(/[^a-z0-9]+/).filter(function(w) { return w.length > 0; });
};

// Query words that narrow nothing in a one-city data set.
WayfelPage.stopWords = [
    'the', 'a', 'an', 'in', 'near', 'nearby', 'at', 'of', 'and', 'london', 'uk', 'me', 'around', 'by', 'on',
    'to', 'for', 'search'
];

WayfelPage.queryWords = function(text) {
    return WayfelPage.words(text).filter(function(w) { return WayfelPage.stopWords.indexOf(w) < 0; });
};

// "cafes" finds "cafe", "pharmacies" finds "pharmacy".
WayfelPage.wordForms = function(word) {
    var forms = [word];
    if (word.length > 4 && /ies$/.test(word)) {
        forms.push(word.slice(0, -3) + 'y');
    }
    if (word.length > 3 && /es$/.test(word)) {
        forms.push(word.slice(0, -2));
    }
    if (word.length > 2 && /s$/.test(word)) {
        forms.push(word.slice(0, -1));
    }
    return forms;
};

// A word index: each word after one space (" copper kettle cafe"), as the fixture brings
// them. Words hold letters and digits only, so "a word starts with f" is a search for " f".
WayfelPage.wordIndex = function(words) {
    return words.length > 0 ? ' ' + words.join(' ') : '';
};

// True when some word of `words` (a list, or a word index) starts with a form of `queryWord`.
WayfelPage.wordMatches = function(queryWord, words) {
    var forms = WayfelPage.wordForms(queryWord);
    if (typeof words === 'string') {
        return forms.some(function(f) { return words.indexOf(' ' + f) >= 0; });
    }
    return words.some(function(w) { return forms.some(function(f) { return w.indexOf(f) === 0; }); });
};
