/* The least a process costs: a C program that does nothing, linked
   statically, so that no dynamic loader runs either. */
int main(void) { return 0; }
