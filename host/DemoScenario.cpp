/*
 * Holds the built-in demo as one scenario text. Each line is a command word and its arguments,
 * with echo lines heading the sections. The steps run in order: launch and the first-run screens,
 * then the bridge's requests, settings changes, screens and tools, across editions and devices,
 * ending with a relaunch. Later sections rely on state that earlier ones leave behind. The
 * snapshot names are all different, so each picture gets its own file.
 */
#include "host/DemoScenario.h"

// Returns a string literal, so the pointer stays valid for the whole run and needs no freeing.
const char* DemoScenario::script() {
    return R"(# Wayfel built-in demo.
echo == The simulated device and the edition it runs
dump device
dump settings
echo == Coordinates travel as text, read back in single precision
coordinate 51.507351,-0.127758
coordinate  51.5 , -0.12
bounds 51.49,-0.15,51.52,-0.10
echo == Street-level stills are fetched through signed URLs (demo keys)
streetview-url 51.510357,-0.116773 320.7x200.2
echo == Launch: the map screen in its navigation stack, first-run help over it
launch
wait 1
dump screen
snapshot first-launch
echo (the first run leaves out the buttons: the options, then thirteen help tiles)
dump help
echo == Close help; it stays closed after a relaunch, and what's new does not follow it
tap UIButton "×"
wait 1
echo == The map view under the map screen (no overlays yet)
dump map
echo == The hosted page loaded behind its login (stand-ins on loopback) and shook hands
dump bridge
dump page-calls
echo == Requests travel through the page and come back as wayfel+:// navigations
ask search cafe
wait 1
dump map
snapshot search-results
ask search __error:OVER_QUERY_LIMIT
wait 1
echo == No network: a notice banner slides in under the bar and leaves by itself
network off
wait 0.6
dump notices
snapshot no-network
wait 4
dump notices
network on
echo == Rotation and a shake (which opens help again)
rotate landscape
wait 1
snapshot landscape
rotate portrait
wait 1
shake
wait 1
echo (help opened later shows its buttons too)
dump help
snapshot help
tap UIButton "×"
wait 1
echo == A routing hand-over from the system's maps app asks for transit directions at once
open-url mkdirectionsrequest://?source=51.5033,-0.1195&destination=51.5113,-0.1171
wait 2
echo (the answer closed the screen; the strip over the map lists the routes)
dump strip
echo == The strip's list button opens directions again: walking now, from the page's suggestions
echo (the address book holds a friend on Tallow Bank Row: matches list contacts before the page's suggestions)
contacts addressbook/demo-people.json
strip tap list
wait 1
snapshot directions-routes
echo (nothing beats walking there, so the transit answer is the walk, leaving now: at the scenario's time, never the machine's)
dump directions
tap #43
wait 1
tap #47
key clear
type Tallow
wait 1
dump directions
snapshot directions-suggestions
select-row 0 1
tap #48
key clear
type Kestrel Wharf
key return
wait 2
echo == Stepping through a walking route on the strip
strip tap route 0
wait 1
strip tap step 2
wait 1
strip tap step 3
wait 1
dump strip
snapshot strip-route
echo == Transit, departing at a chosen time
strip tap list
wait 1
tap #44
wait 1
tap #45
wait 1
segment 1
pick-date 2015-06-01T18:30:00Z
dump directions
snapshot directions-options
tap UIButton "←"
wait 1
tap UIButton "Route"
wait 2
strip tap route 0
wait 1
dump strip
snapshot strip-transit
echo == Spoken guidance: Google Maps is missing, so its store page; once installed, the route is handed over
strip tap voice
alert 1
wait 1
snapshot store-page
tap UIButton "Done"
wait 1
apps install comgooglemaps
apps install comgooglemaps-x-callback
strip tap voice
alert OK
wait 1
dump opened-urls
strip tap clear
wait 1
echo == A relaunch brings a bare map again
echo (first, what this launch recorded, since analytics are kept per launch)
dump analytics
echo (as after an update from 4.0: what's new comes up after the relaunch)
defaults set kLastVersionNewFeaturesShownFor "4.0"
relaunch
wait 1
dump whatsnew
snapshot whats-new
tap UIButton "×"
wait 1
dump whatsnew
echo == A finger on the map: a search result's bubble, swiped on through the results and back
ask search cafe
wait 1
tap-marker "Tallow Bank Coffee House"
wait 1
swipe-infowindow right
wait 1
swipe-infowindow left
wait 1
dump map
echo (its street-level icon asks the page, which has no panorama there)
tap-infowindow left
wait 1
dump notices
wait 4
echo == Place details of the result: the bubble's arrow opens them, the page's details and photos arrive
tap-infowindow right
wait 2
dump details
snapshot place-details
echo == The photo gallery from the details' picture, paged along with two image views
tap LXLazyImageView
wait 2
gallery scroll 415
wait 1
dump gallery
snapshot photo-gallery
tap UIButton "←"
wait 1
echo == The next result from the details' arrow, its reviews opened
details next
wait 2
tap UILabel "Reviews"
wait 1
dump details
snapshot place-details-reviews
details previous
wait 2
tap UIButton "×"
wait 1
echo == A long press drops a pin; the page names the place and its bubble shows it
zoom 14
tap-map 51.5050 -0.1400
longpress 51.5101 -0.1340
wait 1
dump map
snapshot map-pin-portrait
echo == The dropped pin's details: no request, the name of a dropped pin, remove pin beside the bookmark
tap-infowindow right
wait 1
dump details
snapshot place-details-pin
echo == Street level from the pin's details: the thumbnail opens the panorama over them
tap LXLazyImageView
wait 2
dump panorama
tap UIButton "×"
wait 1
tap UIButton "×"
wait 1
rotate landscape
wait 1
snapshot map-pin-landscape
rotate portrait
wait 1
echo == Street level from the dropped pin: the bubble's street-level icon opens the panorama there
tap-infowindow left
wait 2
dump panorama
snapshot street-level
echo == Looking around (the mini map's arrow turns with the camera), zooming in and walking on
panorama look 90 10
panorama zoom in
wait 1
panorama step
wait 1
dump panorama
echo == Moving by the mini map: a long press on it, then its marker dragged
minimap longpress 51.5110 -0.1330
wait 1
minimap drag-marker 51.5112 -0.1320
wait 1
dump panorama
snapshot street-level-moved
echo == The mini map hidden (the choice is remembered), then full screen without bars
tap #44
wait 1
snapshot street-level-mini-map-hidden
tap #41
wait 1
dump panorama
snapshot street-level-full-screen
tap #41
wait 1
tap #44
wait 1
tap UIButton "×"
wait 1
echo == A hotel's details: the offers of the signed hotel service under its address, the sharing row below
ask search "Tallow Bank House Hotel"
wait 1
tap-marker "Tallow Bank House Hotel"
wait 1
tap-infowindow right
wait 3
dump details
snapshot place-details-hotel
echo (the sharing row's buttons by what they do: the place's link copied)
details share copy
wait 1
dump pasteboard
wait 4
tap UIButton "×"
wait 1
echo == On an iPad, then back on the phone: the process ends and starts again there, same data folder
device ipad
wait 1
longpress 51.5101 -0.1230
wait 1
snapshot map-pin-ipad
echo == Search on an iPad: the field opens the search screen in a popover; typing lists the page's suggestions
tap-item search
wait 1
type coff
wait 1
dump search
snapshot search-suggestions-ipad
echo (a suggestion with a place key is searched for by its key; one place closes the popover once it arrives)
select-row 0 0
wait 1
dump search
dump recents
tap-item search
wait 1
key clear
wait 1
dump search
snapshot search-recents-ipad
device iphone
wait 1
echo == Nearby search: the map's nearby button opens a grid of place types; a tile searches what the map showed then
tap LXRadarSearchButton
wait 1
dump nearby
snapshot nearby-search
tap UILabel "Cafés"
wait 1
dump map
snapshot nearby-results
echo == Bookmarks, in the sibling edition whose bubble has a menu: its Add Bookmark names a search result
edition sibling
wait 1
echo (its first run explains street level in an alert)
alert Done
ask search cafe
wait 1
tap-marker "Tallow Bank Coffee House"
wait 1
tap-infowindow body
wait 1
tap "Add Bookmark"
wait 1
snapshot bookmark-naming
key clear
type Tallow Bank House
tap UIButton "Add"
wait 1
bookmark add "Quillgate Steps" 51.5090,-0.1190
dump bookmarks
echo (the bookmarks item lists them by name; a row shows its place as the grey bookmark marker, street level asked)
tap-item bookmarks
wait 1
dump table
snapshot bookmark-list
select-row 0 0
wait 1
dump map
snapshot bookmark-shown
edition main
wait 1
echo == Search on a phone: the screen covers the map with its own field; return searches and closes it
tap-item search
wait 1
type tea
wait 1
dump search
snapshot search-phone
key return
wait 1
dump search
dump map
echo (reopening shows the results until the user types)
tap-item search
wait 1
snapshot search-results-phone
tap UIButton "Done"
wait 1
echo == A contact's address becomes a search: its lines joined by commas
contacts addressbook/demo-people.json
tap-item contacts
wait 1
picker choose "Maren Holt" 0
wait 1
dump search
tap UIButton "Done"
wait 1
echo == The more item opens the tools: the route recorder and the alarms are pushed in the sheet, help replaces it
tap-item more
wait 1
snapshot more-tools
tap UILabel "Route Recorder"
wait 1
snapshot more-tools-route-recorder
tap UIButton "←"
wait 1
tap UILabel "Location Alarms"
wait 1
snapshot more-tools-alarms
tap UIButton "←"
wait 1
tap UILabel "Help & Settings"
wait 1
echo (scrolled down past the options, the scroll hint stops)
scroll UIScrollView 0 400
dump help
snapshot help-scrolled
tap UIButton "×"
wait 1
echo == Recording a route from the recorder's list: the first tap asks for location use ("at all times"), the second starts
authorize always
open routes
wait 1
snapshot route-list-empty
select-row 0 0
wait 1
select-row 0 0
wait 1
echo (the naming screen's keyboard is up at once; an empty name would keep the start date and time)
dump table
type Evening walk
snapshot route-naming
tap UIButton "Save"
wait 1
tap UIButton "×"
wait 1
gpx gpx/demo-walk.gpx
wait 125
dump location
snapshot recorded-route
echo == While recording, the map's recorder shortcut opens the list; stopping there, then the route's statistics
tap LXRouteTrackerActiveShortcutButton
wait 1
dump table
snapshot route-list
select-row 0 0
wait 1
select-row 1 0
wait 1
dump statistics
snapshot route-statistics
echo (show on map closes the sheet over the drawn route)
select-row 2 0
wait 1
dump store
echo == The watch asks for cafés nearby and for walking directions, which come back in numbered parts
watch send {"LXWCCRequestType":"LXWCCRequestTypeNearbySearch","LXWCCSearchQuery":"cafe"}
wait 1
watch send {"LXWCCRequestType":"LXWCCRequestTypeDirectionsRequest","LXWCCDirectionsDestination":"Quillgate","LXWCCDirectionsMode":"WALKING"}
wait 1
watch fetch
wait 1
dump watch
echo == A single-use alarm at the end of the walk, made in the alarm editor
open alarms
wait 1
select-row 0 0
wait 1
tap UITextField "Meet Ada"
type The Savoy
tap UITextField "Shown when you arrive"
type Time to meet Ada
editor-map tap 51.50778 -0.12549
wait 1
dump editor
snapshot alarm-editor
tap UIButton "Save"
wait 1
echo (the first alarm explains, then asks for permission to notify)
alert OK
wait 1
dump table
snapshot alarm-list
tap UIButton "×"
wait 1
echo == It goes off after more than five seconds inside its circle
dump regions
location 51.50779 -0.12550
wait 3
location 51.50780 -0.12551
wait 3
location 51.50781 -0.12552
wait 1
dump alerts
alert OK
dump store
echo == Behind, an alarm arrives as a local notification five seconds after it fires
alarm add 51.5113 -0.1171 150 "Somerset House" "Look up at the courtyard"
background
location 51.51131 -0.11712
wait 3
location 51.51132 -0.11713
wait 3
location 51.51133 -0.11714
wait 6
dump notifications
foreground
wait 1
dump store
echo == With background app refresh off, saving an alarm warns that it only goes off while the app is open
background-refresh denied
alarm add 51.5101 -0.1340 100 "Piccadilly Circus" "Look at the lights"
wait 1
dump alerts
alert OK
background-refresh available
dump device
echo == Four days on, with a few uses behind it, a significant event asks for a rating
wait 345600
record start
record stop
wait 1
dump rating
dump alerts
snapshot rating-prompt
alert "Remind me later"
dump rating
echo == A page in the in-app web viewer; a directions link in it becomes our own directions request
open-webviewer http://www.wayfel.test/
wait 1
dump webviewer
snapshot web-viewer
web-link https://maps.google.com/maps?daddr=Somerset+House
wait 2
dump webviewer
snapshot web-viewer-directions
echo == Hotel offers for a place, from the signed hotel service (a stand-in); the second ask comes from the cache
ask hotel WFPBzCTI0kmyMpcUk06IDqQ "Tallow Bank House Hotel" 51.5101,-0.1340
ask hotel WFPBzCTI0kmyMpcUk06IDqQ "Tallow Bank House Hotel" 51.5101,-0.1340
dump hotels
echo == A hotel service that does not answer: the request waits, unsent, until its 20 s timeout on the clock
standin hang /hotels/v1/match
ask hotel WFPIa15h5T24ojHCSS0ASV9 "The Underhill Hotel" 51.52,-0.1
wait 20
standin release
echo == Sharing a place from the sibling edition's bubble menu: nothing leaves the device
edition sibling
wait 1
echo (with alarms set, it asks about notifications first)
alert OK
wait 1
ask search cafe
wait 1
tap-marker "Tallow Bank Coffee House"
wait 1
tap-infowindow
wait 1
tap LXExpandedInfoWindowButton "Share"
wait 1
snapshot share-menu
tap LXExpandedInfoWindowButton "Copy Link"
wait 1
dump pasteboard
dump analytics
tap-infowindow
wait 1
tap LXExpandedInfoWindowButton "Share"
wait 1
tap LXExpandedInfoWindowButton "Email"
wait 1
snapshot share-mail
dump composer
compose-result sent
wait 1
dump composer
echo (without a Twitter account its row says so and the menu stays)
social twitter off
tap-infowindow
wait 1
tap LXExpandedInfoWindowButton "Share"
wait 1
tap LXExpandedInfoWindowButton "Twitter"
dump alerts
alert OK
tap LXExpandedInfoWindowButton "Facebook"
wait 1
dump composer
compose-result cancelled
wait 1
dump map
edition main
wait 1
echo == Background and back; the clock is virtual
background
wait 90
foreground
wait 1
dump clock
dump analytics
relaunch
wait 1
dump screen
dump defaults
)";
}
