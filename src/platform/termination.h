#pragma once

namespace quarnel::platform {

// Turns SIGTERM and SIGINT (console close and Ctrl+C on Windows) into an orderly quit of the
// event loop, so that the web profile writes its storage before the process ends.
void quitOnTerminationRequest();

}  // namespace quarnel::platform
