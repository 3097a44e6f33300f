/* Predefined names that differ from another compiler's are fixed by the
   test: the clock, the hosted flag and the target's own names. */
__STDC__ __STDC_VERSION__ __STDC_HOSTED__
__DATE__ __TIME__ __FILE__
__VRNL__ __TRGT__ __CC99__
