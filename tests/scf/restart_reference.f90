! Writes or reads a restart file the way a Fortran program does (sequential unformatted): record 1
! a packed density p(npk, nspin), record 2 coefficients c(ndim, ndim, nspin).
!   restart_reference write FILE NDIM NSPIN   fills p(k, s) = k + 1000 s, c(m, i, s) = m + i / 1000 + 10 s
!   restart_reference read  FILE NDIM NSPIN   prints every value read, one per line
program restart_reference
  implicit none
  character(len=256) :: mode, file, arg
  integer :: ndim, nspin, npk, k, s, m, i
  real(8), allocatable :: p(:, :), c(:, :, :)
  call get_command_argument(1, mode)
  call get_command_argument(2, file)
  call get_command_argument(3, arg)
  read (arg, *) ndim
  call get_command_argument(4, arg)
  read (arg, *) nspin
  npk = ndim * (ndim + 1) / 2
  allocate (p(npk, nspin), c(ndim, ndim, nspin))
  if (mode == 'write') then
    do s = 1, nspin
      do k = 1, npk
        p(k, s) = k + 1000 * s
      end do
      do i = 1, ndim
        do m = 1, ndim
          c(m, i, s) = m + i / 1000.0d0 + 10 * s
        end do
      end do
    end do
    open (12, file=trim(file), form='unformatted', status='replace')
    write (12) p
    write (12) c
    close (12)
  else
    open (12, file=trim(file), form='unformatted', status='old')
    read (12) p
    read (12) c
    close (12)
    write (*, '(es25.17)') p
    write (*, '(es25.17)') c
  end if
  ! The main program's arrays outlive it unless freed: the leak checker of the sanitizer build
  ! would report them.
  deallocate (p, c)
end program restart_reference
