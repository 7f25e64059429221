// The sanitizers' settings for every test program of a -DVEXA_ASAN=ON build, however it is started
// (ctest or by hand): leaks that are not ours are suppressed by the list beside this file, and an
// undefined-behaviour report ends the program with its stack. The environment's *SAN_OPTIONS still win.

extern "C" {

const char* __lsan_default_options()
{
    return "suppressions=" VEXA_LSAN_SUPPRESSIONS ":print_suppressions=0";
}

const char* __ubsan_default_options()
{
    return "halt_on_error=1:print_stacktrace=1";
}

}
