/* The least a process costs: a plain C program against libc alone that does
 * nothing, for the start-up row beside `edgecut --version`. */
int main(void) { return 0; }
