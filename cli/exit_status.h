// The exit statuses of `ln48r`, the same for every command.
#pragma once

constexpr int kExitOk = 0;         // done
constexpr int kExitFailed = 1;     // the exchange failed, or the unit was not found
constexpr int kExitUsage = 2;      // usage or input error: an option, a value, a file
constexpr int kExitStopped = 130;  // stopped by Ctrl-C (128 + SIGINT, as shells report it)
