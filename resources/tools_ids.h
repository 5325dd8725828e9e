// Control ids of the factory reset dialog.
#pragma once
