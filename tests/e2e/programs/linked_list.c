/* a linked list in a static pool: insertion in order, reversal, removal */
#include "check.h"

/* Builds an ascending list from a static pool, reverses it in place and unlinks a node. Functions
   that relink return the new head, which the caller must keep. Pool slots are never given back, so
   ten inserts are the limit. */
struct node { int value; struct node *next; };
static struct node pool[10];
static int used;

static struct node *insert(struct node *head, int v)
{
    struct node *n = &pool[used++], **pp = &head;
    n->value = v;
    /* pp addresses the link to rewrite, so inserting at the front needs no special case. */
    while (*pp && (*pp)->value < v)
        pp = &(*pp)->next;
    n->next = *pp;
    *pp = n;
    return head;
}

static struct node *reverse(struct node *head)
{
    struct node *prev = 0, *next;
    while (head) {
        next = head->next;
        head->next = prev;
        prev = head;
        head = next;
    }
    return prev;
}

static int checksum(const struct node *n)
{
    int s = 0, k = 1;
    /* Weighting values by position makes the sum depend on order. */
    for (; n; n = n->next) s += k++ * n->value;
    return s;
}

int main(void)
{
    struct node *head = 0;
    int values[6] = {4, 1, 9, 3, 7, 5}, i;
    for (i = 0; i < 6; ++i) head = insert(head, values[i]);
    CHECK(head->value == 1 && head->next->value == 3);
    CHECK(checksum(head) == 1 * 1 + 2 * 3 + 3 * 4 + 4 * 5 + 5 * 7 + 6 * 9);
    head = reverse(head);
    CHECK(head->value == 9 && checksum(head) == 9 + 14 + 15 + 16 + 15 + 6);
    head->next = head->next->next;
    CHECK(head->next->value == 5);
    return report("linked_list");
}
