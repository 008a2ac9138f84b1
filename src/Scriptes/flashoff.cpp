#include "Scriptes/flashoff.h"

void flashoff::onEnable() {
    // Every activation gets its own hide; an earlier one still pending may
    // hide the node sooner, as with the show's quick taps.
    callLater(&flashoff::rety, timess);
}

void flashoff::rety() {
    node().setActive(false);
}
