/* A program that never ends: each turn of its loop counts a beat. */
int beats;

void beat(void)
{
    beats = beats + 1;
}

int main(void)
{
    while (1)
        beat();
    return 0;
}
