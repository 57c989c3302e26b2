1Q$A->1R0x1F
1Q 3->aL+0


