aQ1->XE0
