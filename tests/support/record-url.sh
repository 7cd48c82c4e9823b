#!/bin/sh
# Stand-in for the default browser: appends the URL it is given to $QUARNEL_BROWSER_LOG.
printf '%s\n' "$1" >> "$QUARNEL_BROWSER_LOG"
