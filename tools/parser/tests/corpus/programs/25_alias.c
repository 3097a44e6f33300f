/* Objects placed at addresses, and aliases of other objects. */
volatile unsigned char PORTA @0x00;
volatile unsigned char DDRA @0x02;
volatile unsigned int TCNT @0x44;
unsigned char buffer[4];
unsigned char first @buffer;

void init_port(void)
{
    DDRA = 0xFF;
    PORTA = 0x55;
    first = (unsigned char)TCNT;
}
