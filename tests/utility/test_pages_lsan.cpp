// Under the leak checker: fontconfig keeps its configuration until the process ends and Qt never
// releases it, so its allocations show as leaks in every test that draws text. They are not
// the program's.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}
