// Control ids of the main window, the password dialog and the progress dialog.
#pragma once
