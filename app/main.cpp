// The game's entry point; the command line is read here and a runner is picked.
int main() { return 0; }
