// The program's entry: start the run-time, run the conversion, end the run.
int main() { return 0; }
