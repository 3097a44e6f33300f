/* Character classes and case of the "C" locale. Each function takes an
   unsigned char value or EOF (-1); a test returns a value other than 0
   when the character is of its class. Characters from 0x80 and EOF are of
   no class, and tolower and toupper give them back unchanged. */
#ifndef _CTYPE_H
#define _CTYPE_H

int isalnum(int c);
int isalpha(int c);
int iscntrl(int c);
int isdigit(int c);
int isgraph(int c);
int islower(int c);
int isprint(int c);
int ispunct(int c);
int isspace(int c);
int isupper(int c);
int isxdigit(int c);
int tolower(int c);
int toupper(int c);

#endif
