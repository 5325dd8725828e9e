// The MAC forms the command line names in its help and complaints; the
// reading and printing are the core's (protocol/address_text.h).
#pragma once

#include "protocol/address_text.h"

extern const char* const kMacForms;
