// The program's entry point; start-up proper lives in the application shell.
int main() { return 0; }
