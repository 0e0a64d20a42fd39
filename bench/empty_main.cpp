// The empty program that cursor-tests is compared with as a whole process:
// built with the same flags, it measures what starting any process costs.
int main() {
  return 0;
}
