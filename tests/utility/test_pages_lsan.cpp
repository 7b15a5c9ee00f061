// Under the leak checker: fontconfig keeps its configuration until the process ends and Qt never
// releases it, so its allocations show as leaks in every test that draws text. The utility's
// application object carries the same suppression; this weak copy serves the test programs that
// do not link it in, and gives way to it in those that do.
extern "C" __attribute__((weak)) const char* __lsan_default_suppressions();
extern "C" __attribute__((weak)) const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}
