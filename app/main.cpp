// LIBRATEX-17: works in the current directory and takes no arguments.
int main() { return 0; }
