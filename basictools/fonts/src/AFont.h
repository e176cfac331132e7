#pragma once
// Font source of the user interface (fonts installed on the system, else files
// in the "fonts/" resource folder).
