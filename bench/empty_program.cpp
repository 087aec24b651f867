// A C++ program that does nothing: the start-up cost zorvante is measured against.
int main() { return 0; }
