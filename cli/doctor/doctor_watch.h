// ln48r doctor's close watch: lists the host's interfaces (the address
// table, named by their adapters, and the adapters without an IPv4
// address), runs one full search with an observer counting what each
// interface sent and heard, one more request with the empty password when
// another was given, and checks UDP 5053 on each searched interface.
#pragma once

#include <string>

#include "cli/doctor/doctor_findings.h"

// `password` is the search password as given (at most 8 characters); a
// raised Ctrl-C stop ends the searches with what they heard.
DoctorObservations WatchSearch(const std::string& password, bool showStatus);
