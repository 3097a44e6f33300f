/* Declares one object, so an include through a macro-built name shows. */
int version_two;
