#include <exception>
#include <iostream>

#include "app/Application.h"
#include "tk/Functions.h"
#include "tk/Interp.h"

// Tk and X11 keep caches for the life of the process that LeakSanitizer
// would report at exit; they are not ours to free.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libX11\nleak:libfontconfig\nleak:libXft\nleak:libtk8.6\nleak:libtcl8.6\nleak:libxcb\n";
}

// Fontconfig fills its caches on a thread of its own and pango reads them on
// the main thread, synchronised inside those libraries where ThreadSanitizer
// cannot see it.
extern "C" const char* __tsan_default_suppressions() {
    return "race:libfontconfig.so\nrace:libpangoft2-1.0.so\nrace:libpango-1.0.so\n";
}

int main(int, char** argv) {
    try {
        tk::Interp::create(argv[0]);
        {
            LmxApp app;
            app.run();
            tk::main_loop();
        }
        tk::Interp::destroy();
    } catch (const std::exception& e) {
        std::cerr << "marvane: " << e.what() << std::endl;
        return 1;
    }
    return 0;
}
