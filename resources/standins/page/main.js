// The page contract's globals and the ready signal. Loaded last: when the
// fixture or a script before it failed, autocompleteService stays null, its
// text form throws, and the app keeps seeing the page as not loaded.
//
// Test hooks, set by evaluating JavaScript in the page: a text argument
// "__error:CODE" answers CODE; WayfelPage.replyDelayOverride (milliseconds)
// replaces the per-kind reply delays; WayfelPage.now gives transit's "now".

// Assigned by the app (true or false) after every load.
var shouldUseImperialUnits = false;

function setRegion(code) { WayfelPage.region = String(code); }

var autocompleteService = null;

if (typeof WAYFEL_FIXTURE === 'object' && typeof WAYFEL_PANORAMAS === 'object' &&
    typeof WayfelPage === 'object' && WayfelPage.places && typeof requestDirections === 'function') {
    autocompleteService = {toString: function() { return '[object WayfelAutocompleteService]'; }};
    // The vendor's services would finish loading asynchronously; so does this page.
    setTimeout(function() { WayfelPage.navigate('wayfel+://load_complete'); }, 0);
} else {
    console.log('stand-in page: scripts missing, not signalling load_complete');
}
