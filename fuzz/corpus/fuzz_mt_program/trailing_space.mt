1Q1->aR2 
