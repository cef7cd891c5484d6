// Placeholder until the start-up lands in this folder.
int main() { return 0; }
