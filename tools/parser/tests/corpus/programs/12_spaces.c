/* Memory spaces: far, near and tiny objects and pointers. */
@far int far_table[4];
@near int near_value;
@tiny char tiny_flag;
int @far *far_pointer;
char @tiny *tiny_pointer;

int read_far(int k)
{
    far_pointer = far_table;
    tiny_pointer = &tiny_flag;
    return far_pointer[k] + near_value + *tiny_pointer;
}
