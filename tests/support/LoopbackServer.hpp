#pragma once

// Runs the mod's management server inside the calling program, on a loopback port of its own, for
// the fuzz targets and benchmarks that drive it over real connections.

// A port that nothing listens on at the moment.
unsigned short PickFreePort();

// Creates the server listening on a free port and returns that port once "/status" answers there;
// throws std::runtime_error when it does not within ten seconds. The server reads its port once,
// so a program calls this at most once.
unsigned short StartServerOnFreePort();
