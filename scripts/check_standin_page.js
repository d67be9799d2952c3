#!/usr/bin/env node
// Runs the stand-in page's scripts under node with only what the app's web
// view offers (location, timers, console, document.title), drives every
// request function of the page contract and checks the reply URLs and the
// records they carry. A developer's check, not part of the test suite (CI
// has no node guarantee); the web bridge's tests drive the page end to end.
//
//     node scripts/check_standin_page.js

'use strict';

const fs = require('fs');
const path = require('path');
const vm = require('vm');

const root = path.join(__dirname, '..', 'resources', 'standins');
const html = fs.readFileSync(path.join(root, 'javscriptapi2.html'), 'utf8');
const scripts = [...html.matchAll(/<script src="([^"]+)"><\/script>/g)].map((m) => m[1]);

let failures = 0;
function check(condition, what) {
    if (!condition) {
        failures++;
        console.log('FAIL: ' + what);
    }
}

// ---- A web view of the smallest kind -------------------------------------

const navigations = [];
let timers = [];
let virtualNow = 0;
let timerSeq = 0;
const pageURL = 'http://pages.wayfel.test:8080/javscriptapi2.html?region=GB&key=browserkey';
const location = {};
Object.defineProperty(location, 'href', {
    get: () => pageURL,
    set: (url) => navigations.push(url),
});
location.assign = (url) => navigations.push(url);
const context = {
    location,
    document: {title: ''},
    console: {log: (...args) => console.log('page:', ...args)},
    setTimeout: (fn, delay) => {
        timers.push({due: virtualNow + (delay || 0), seq: timerSeq++, fn});
        return timerSeq;
    },
    setInterval: () => 0,
};
context.window = context;
vm.createContext(context);
for (const src of scripts) {
    vm.runInContext(fs.readFileSync(path.join(root, src), 'utf8'), context, {filename: src});
}

function runTimers() {
    while (timers.length > 0) {
        timers.sort((a, b) => a.due - b.due || a.seq - b.seq);
        const t = timers.shift();
        virtualNow = t.due;
        t.fn();
    }
}

function evaluate(js) { return vm.runInContext(js, context); }

// What the app does with a reply: split at "/", decode, repair directions, parse.
function parseReply(url) {
    check(url.startsWith('wayfel+://runBlock/'), 'reply starts with the scheme: ' + url.slice(0, 40));
    const parts = url.slice('wayfel+://'.length).split('/');
    check(parts.length === 4, 'reply has exactly four parts (payload has no raw slash): ' + url.slice(0, 80));
    return {code: parts[1], status: parts[2], payload: decodeURIComponent(parts[3] || '')};
}

function ask(js) {
    navigations.length = 0;
    evaluate(js);
    check(navigations.length === 0, 'no answer before the page\'s turn ends: ' + js);
    runTimers();
    check(navigations.length === 1, 'exactly one answer for: ' + js + ' got ' + navigations.length);
    return parseReply(navigations[0] || '');
}

function repairDirections(text) { return text.split('=/"').join('=\\"').split('/">').join('\\">'); }

function isJSON(text) {
    try {
        JSON.parse(text);
        return true;
    } catch (e) {
        return false;
    }
}

const coordinate = /^-?\d+\.\d{6},-?\d+\.\d{6}$/;
const bounds = /^-?\d+\.\d{6},-?\d+\.\d{6},-?\d+\.\d{6},-?\d+\.\d{6}$/;
const london = '51.400000,-0.300000,51.600000,0.100000';

function checkPlaceRecord(r, what) {
    check(typeof r.title === 'string' && r.title.length > 0, what + ': title');
    check(typeof r.description === 'string' && r.description.length > 0, what + ': description');
    check(coordinate.test(r.position), what + ': position ' + r.position);
    check(Array.isArray(r.types) && r.types.length > 0, what + ': types');
    check(typeof r.placesKey === 'string' && r.placesKey.length > 0, what + ': placesKey');
    check(r.bounds === undefined || bounds.test(r.bounds), what + ': bounds ' + r.bounds);
}

// ---- Checks --------------------------------------------------------------

runTimers();
check(navigations.length === 1 && navigations[0] === 'wayfel+://load_complete', 'load_complete once loaded');
check(String(evaluate('autocompleteService.toString();')).length > 0, 'autocompleteService has a text form');
evaluate('setRegion("GB");');
check(evaluate('WayfelPage.region') === 'GB', 'setRegion stores the code');

let r = ask('textSearchWithBounds("copper kettle", "' + london + '", "1011121314");');
check(r.code === '1011121314' && r.status === 'SUCCESS', 'text search succeeds with its code');
let list = JSON.parse(r.payload);
check(list[0].title === 'The Copper Kettle Café', 'the named café comes first: ' + list[0].title);
list.forEach((p, i) => checkPlaceRecord(p, 'search record ' + i));

list = JSON.parse(ask('textSearchWithBounds("cafes", "' + london + '", "1011121315");').payload);
check(list.length === 20 && list.every((p) => p.types.includes('cafe')), 'plural type words find places');

r = ask('textSearchWithBounds("zzzzqq", "' + london + '", "1011121316");');
check(r.status === 'ERROR' && r.payload === 'ZERO_RESULTS', 'no match answers ZERO_RESULTS');
r = ask('textSearchWithBounds("__error:OVER_QUERY_LIMIT", "' + london + '", "1011121317");');
check(r.status === 'ERROR' && r.payload === 'OVER_QUERY_LIMIT', 'forced error code');

const area = '51.500000,-0.150000,51.530000,-0.090000';
list = JSON.parse(ask('radarSearchWithBounds(\'restaurant\', \'' + area + '\', \'2011121314\');').payload);
check(list.length > 0, 'radar finds restaurants');
list.forEach((p, i) => {
    checkPlaceRecord(p, 'radar record ' + i);
    const [lat, lng] = p.position.split(',').map(Number);
    check(
        p.types.includes('restaurant') && lat >= 51.5 && lat <= 51.53 && lng >= -0.15 && lng <= -0.09,
        'radar record inside the bounds with the type');
});
r = ask('radarSearchWithBounds(\'zoo\', \'10.000000,10.000000,10.100000,10.100000\', \'2011121315\');');
check(r.status === 'ERROR' && r.payload === 'ZERO_RESULTS', 'radar outside the city finds nothing');

const key = JSON.parse(ask('textSearchWithBounds("copper kettle", "", "3011121314");').payload)[0].placesKey;
r = ask('getDetailsForPlaceWithKey("' + key + '", "3011121315")');
const details = JSON.parse(r.payload);
checkPlaceRecord(details, 'details');
check(details.place_id === key, 'details place_id is the asked key');
check(/^\+44 20 7946 0\d{3}$/.test(details.international_phone_number || ''), 'fictional phone number');
check(/^http:\/\/[a-z0-9-]+\.example\.com\/$/.test(details.website || ''), 'website on example.com');
check(typeof details.url === 'string', 'vendor url');
check(Array.isArray(details.opening_hours.periods), 'opening hours periods');
(details.photos || [])
    .forEach(
        (p) => check(
            p.url.startsWith('http://pages.wayfel.test:8080/photos/'),
            'photo url on the page\'s origin: ' + p.url));
let aspectsSeen = 0;
let reviewsSeen = 0;
for (const place of evaluate('WAYFEL_FIXTURE.places')) {
    const d = JSON.parse(ask('getDetailsForPlaceWithKey("' + place.key + '", "3011121316")').payload);
    (d.reviews || []).forEach((rv) => {
        reviewsSeen++;
        check(typeof rv.author_name === 'string' && typeof rv.text === 'string', 'review author and text');
        (rv.aspects || []).forEach((a) => {
            aspectsSeen++;
            check(
                typeof a.type === 'string' && Number.isInteger(a.rating) && a.rating >= 0 && a.rating <= 3,
                'aspect type and rating 0..3');
        });
    });
    if (d.opening_hours) {
        d.opening_hours.periods.forEach((p) => {
            check(p.open.day >= 0 && p.open.day <= 6 && /^\d{4}$/.test(p.open.time), 'period open');
            check(
                !p.close || (p.close.day >= 0 && p.close.day <= 6 && /^\d{4}$/.test(p.close.time)),
                'period close');
        });
    }
}
check(
    reviewsSeen > 100 && aspectsSeen > 100,
    'reviews and aspects present: ' + reviewsSeen + '/' + aspectsSeen);
r = ask('getDetailsForPlaceWithKey("nope", "3011121317")');
check(r.status === 'ERROR' && r.payload === 'NOT_FOUND', 'unknown key answers NOT_FOUND');

list = JSON.parse(ask('autocompleteForQuery("copp", 4, "4011121314", "' + london + '");').payload);
check(list.length > 0 && list.length <= 5, 'suggestions, at most five');
check(list.some((s) => s.title === 'The Copper Kettle Café' && s.placesKey), 'suggestion with a place key');
list = JSON.parse(ask('autocompleteForQuery("hollowm", 7, "4011121315");').payload);
check(list.some((s) => s.title === 'Hollowmere' && s.placesKey === undefined), 'keyless area suggestion');
list = JSON.parse(ask('autocompleteForQuery("copp xyz", 4, "4011121316");').payload);
check(list.some((s) => s.title === 'The Copper Kettle Café'), 'text after the caret is ignored');

const places = evaluate('WAYFEL_FIXTURE.places');
const from = places.find((p) => p.hood === 'Marlow Fields' && p.types[0] === 'cafe');
const to = places.find((p) => p.hood === 'Quillgate' && p.types[0] === 'bar');
function directions(mode, extra) {
    const js = 'requestDirections("' + from.title + '", "' + to.title + '", "' + mode + '", ' +
        (extra || 'false, false, null, null') + ', "5011121314");';
    const reply = ask(js);
    check(reply.status === 'SUCCESS', mode + ' directions succeed: ' + reply.payload.slice(0, 40));
    if (reply.payload.includes('style=')) {
        check(!isJSON(reply.payload), mode + ': raw payload is not JSON before the repair');
    }
    const routes = JSON.parse(repairDirections(reply.payload));
    check(Array.isArray(routes) && routes.length > 0, mode + ': routes');
    routes.forEach((route, i) => {
        const what = mode + ' route ' + i;
        check(bounds.test(route.bounds), what + ': bounds');
        check(coordinate.test(route.endLatLng), what + ': endLatLng');
        ['destination', 'summary', 'duration', 'distance', 'copyright'].forEach(
            (k) => check(typeof route[k] === 'string' && route[k].length > 0, what + ': ' + k));
        check(Array.isArray(route.warnings), what + ': warnings');
        route.path.forEach((segment) => {
            check(
                segment.path.length >= 2 && segment.path.every((c) => coordinate.test(c)),
                what + ': segment');
            check(segment.bounds.every((b) => bounds.test(b)), what + ': segment bounds');
        });
        route.steps.forEach((step) => {
            check(coordinate.test(step.startLatLng) && coordinate.test(step.endLatLng), what + ': step ends');
            ['instructions', 'duration', 'distance'].forEach(
                (k) => check(typeof step[k] === 'string' && step[k].length > 0, what + ': step ' + k));
        });
        check(
            route.steps[route.steps.length - 1].endLatLng === route.endLatLng || mode === 'TRANSIT',
            what + ': last step ends at the route end');
    });
    return routes;
}
let routes = directions('DRIVING');
check(routes.length === 3, 'three driving alternatives');
check(
    routes[0].steps.some(
        (s) =>
            s.instructions.endsWith('<div style="font-size:0.9em">Destination will be on the left</div>') ||
            s.instructions.endsWith('<div style="font-size:0.9em">Destination will be on the right</div>')),
    'the last instruction ends with a block after the repair');
directions('WALKING').forEach((route) => check(route.warnings.length === 1, 'walking warning'));
directions('BICYCLING');
routes = directions('TRANSIT', 'false, false, null, 1433160000000');
const ride = routes[0].steps.find((s) => s.transitName);
check(
    ride && ride.arrivalStop && Number.isInteger(ride.numStops) && ride.departureTime, 'transit step fields');
check(
    routes[0].departureTime === '1:00pm' || routes[0].departureTime.endsWith('pm'),
    'transit departure in London time: ' + routes[0].departureTime);
check(
    routes[0].transitCompanies.length === 1 && routes[0].transitCompanies[0].url.startsWith('http://'),
    'transit company');
check(routes[0].transitModeString.includes('＞'), 'transit mode string');
routes = directions('TRANSIT', 'false, false, 1433163600000, null');
check(routes.every((route) => route.arrivalTime !== undefined), 'arrival-time transit has times');

evaluate('shouldUseImperialUnits = true;');
routes = directions('DRIVING');
check(/ mi$/.test(routes[0].distance), 'imperial distance: ' + routes[0].distance);
evaluate('shouldUseImperialUnits = false;');
check(/ km$/.test(directions('DRIVING')[0].distance), 'metric distance');

r =
    ask('requestDirections("51.513000,-0.130000", "(51.479000,-0.195000)", "DRIVING", ' +
        'true, true, null, null, "5011121315");');
routes = JSON.parse(repairDirections(r.payload));
check(
    routes.every((route) => !route.warnings.includes('This route has tolls.')),
    'avoiding tolls has no toll warning');
r =
    ask('requestDirections("51.513000,-0.130000", "(51.479000,-0.195000)", "DRIVING", ' +
        'false, false, null, null, "5011121316");');
check(
    JSON.parse(repairDirections(r.payload))[0].warnings.includes('This route has tolls.'),
    'a route through the charging zone warns of tolls');
r = ask('requestDirections("", "Quillgate", "DRIVING", false, false, null, null, "5011121317");');
check(r.status === 'ERROR' && r.payload === 'NOT_FOUND', 'empty start answers NOT_FOUND');
r = ask('requestDirections("Quillgate", "Quillgate", "WALKING", false, false, null, null, "5011121318");');
check(r.status === 'ERROR' && r.payload === 'ZERO_RESULTS', 'same start and end answers ZERO_RESULTS');

const pano = evaluate('WAYFEL_PANORAMAS.areas[0].bounds');
const inside = ((pano[0] + pano[2]) / 2).toFixed(6) + ',' + ((pano[1] + pano[3]) / 2).toFixed(6);
r = ask('checkForStreetViewAvailability(\'' + inside + '\', \'6011121314\');');
check(r.status === 'SUCCESS' && /^pano-/.test(r.payload), 'panorama inside a covered area: ' + r.payload);
const outside = (pano[2] + 0.005).toFixed(6) + ',' + pano[3].toFixed(6);
r = ask('checkForStreetViewAvailability(\'' + outside + '\', \'6011121315\');');
check(r.status === 'ERROR' && r.payload === 'ZERO_RESULTS', 'no panorama 550 m outside');
r = ask('checkForStreetViewAvailabilityWithRange(\'' + outside + '\', 700, \'6011121316\');');
check(r.status === 'SUCCESS', 'a wide range reaches the covered area');

const size = fs.statSync(path.join(root, 'page', 'fixture.js')).size;
check(size < 1024 * 1024, 'fixture under 1 MB: ' + size);

console.log(failures === 0 ? 'stand-in page: all checks passed' : 'stand-in page: ' + failures + ' failures');
process.exit(failures === 0 ? 0 : 1);
