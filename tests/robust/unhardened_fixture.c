/* A program built without any hardening: it must fail scripts/check-pe. */
__asm__(".section .wxsec,\"wx\"\n.byte 0xC3\n.text\n");
int main(void) { return 0; }
