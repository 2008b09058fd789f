// ResolveExports <module> <list>: loads a module under Wine and resolves every listed export by name.
#include <windows.h>
#include <cstdio>
#include <cstring>

// Loads the module, then looks up each name of the list in it, so one run reports all missing
// exports instead of stopping at the first. Exit code 0 means all were found, 1 that the module
// did not load or an export is missing, 2 a usage error or an unreadable list.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: ResolveExports <module> <list>\n");
        return 2;
    }
    HMODULE m = LoadLibraryExA(argv[1], nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!m) {
        std::fprintf(stderr, "cannot load %s (error %lu)\n", argv[1], GetLastError());
        return 1;
    }
    FILE* f = std::fopen(argv[2], "r");
    if (!f) {
        std::fprintf(stderr, "cannot open %s\n", argv[2]);
        return 2;
    }
    char line[256];
    int count = 0, missing = 0;
    while (std::fgets(line, sizeof line, f)) {
        char* p = line;
        while (*p == ' ' || *p == '\t') ++p;
        if (*p == '#' || *p == '\n' || *p == '\r' || !*p) continue;
        char* name = p;
        // "12 Foo" leaves name at "Foo"; the number itself is not checked against the module.
        if (*p >= '0' && *p <= '9') {  // "ordinal name"
            while (*p && *p != ' ') ++p;
            while (*p == ' ') ++p;
            name = p;
        }
        name[std::strcspn(name, " \t\r\n")] = 0;
        ++count;
        if (!GetProcAddress(m, name)) {
            std::fprintf(stderr, "%s: export %s not found\n", argv[1], name);
            ++missing;
        }
    }
    std::fclose(f);
    std::printf("%s: %d exports resolved, %d missing\n", argv[1], count - missing, missing);
    return missing ? 1 : 0;
}
