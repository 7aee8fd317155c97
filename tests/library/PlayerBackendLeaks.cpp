// Qt 6.4's FFmpeg player back end leaks the option dictionary of every decoder it opens. FFmpeg's
// own libraries are built without frame pointers, so its allocator is all the stack shows: the
// suppression covers only the programs that run players (this folder's and the shell's); our own
// FFmpeg objects are all owned by RAII handles and checked by the other programs.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:av_dict_set\nleak:av_strdup\nleak:av_malloc\n";
}
