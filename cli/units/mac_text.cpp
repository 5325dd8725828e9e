/*
 * Defines the one shared wording of the accepted MAC spellings.
 */
#include "cli/units/mac_text.h"

const char* const kMacForms = "00:11:22:33:44:55, 00-11-22-33-44-55, 001122334455 or 0011.2233.4455";
