import { clsx, type ClassValue } from "clsx";
import { twMerge } from "tailwind-merge";

// Joins class names, dropping empty ones; a later utility overrides a conflicting earlier one.
export function mergeClasses(...inputs: ClassValue[]): string {
  return twMerge(clsx(inputs));
}
