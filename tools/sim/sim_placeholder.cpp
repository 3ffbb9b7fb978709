// Does nothing: takes no arguments and returns at once.
void KestaSimPlaceholder() {}
